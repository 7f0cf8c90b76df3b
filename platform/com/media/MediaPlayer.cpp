/*
 * Plays one sound file at a time through SDL_mixer behind the media player's COM interfaces.
 * AtlAxWinInit registers the class function, which hands out a static factory;
 * AtlAxCreateControlEx then creates the control through CoCreateInstance like any other class. The
 * player owns the loaded music, its length and the volume, and the controls and settings objects
 * are thin wrappers that forward to it. A URL must be put before play can succeed. Lifetime rests
 * on reference counts throughout: wrappers and containers each hold a reference to what they use.
 */
#include "platform/com/media/MediaPlayer.h"

#include "platform/base/Bstr.h"
#include "platform/com/CoCreate.h"
#include "platform/system/Path.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

DEFINE_GUID(IID_IWMPControls_, 0x7A1C0D2E, 0x51B4, 0x4C0F, 0x9E, 0x21, 0x3D, 0x44, 0x10, 0x7A, 0x6C, 0x01);
DEFINE_GUID(IID_IWMPSettings_, 0x7A1C0D2E, 0x51B4, 0x4C0F, 0x9E, 0x21, 0x3D, 0x44, 0x10, 0x7A, 0x6C, 0x02);
DEFINE_GUID(IID_IWMPMedia_, 0x7A1C0D2E, 0x51B4, 0x4C0F, 0x9E, 0x21, 0x3D, 0x44, 0x10, 0x7A, 0x6C, 0x03);

// The audio device, opened once per process: the host's, or none (SDL's
// dummy driver) where it has none. False when not even that works.
bool OpenAudio() {
  static std::once_flag once;
  static bool open = false;
  // Runs once, and the outcome is remembered either way: after a failure later calls answer false
  // without trying again.
  std::call_once(once, [] {
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    auto tryOpen = [] {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
      if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) == 0) return true;
      // Shuts the audio subsystem down again so that the second attempt initialises it afresh and
      // picks up the driver hint.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    };
    open = tryOpen();
    if (!open) {
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);  // plays to nothing
      open = tryOpen();
    }
  });
  return open;
}

// One reference-counted object with several interfaces; `Self` names them.
template <class Self, class Interface>
class CSimpleObject : public Interface {
 public:
  // Answers just IUnknown and the one interface named by Self::kIid; the caller owns the added
  // reference.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Self::kIid)) {
      *ppv = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The count is copied first because the object, and m_refs with it, may be gone by the return.
    ULONG left = --m_refs;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 protected:
  virtual ~CSimpleObject() = default;

 private:
  // Starts at 1: that reference belongs to whoever called new.
  std::atomic<ULONG> m_refs{1};
};

class CPlayer;

// A snapshot of the length at the time it was asked for; loading another file later does not
// change it.
class CMedia final : public CSimpleObject<CMedia, IWMPMedia> {
 public:
  static constexpr const IID& kIid = IID_IWMPMedia_;
  explicit CMedia(double seconds) : m_seconds(seconds) {}
  HRESULT get_duration(double* pDuration) override {
    if (pDuration == nullptr) return E_POINTER;
    *pDuration = m_seconds;
    return S_OK;
  }

 private:
  double m_seconds;
};

// The player owns the loaded sound; controls and settings act on it.
class CPlayer final : public CSimpleObject<CPlayer, IWMPCore> {
 public:
  static constexpr const IID& kIid = IID_IWMPCore;
  ~CPlayer() override { Unload(); }

  HRESULT put_URL(BSTR bstrURL) override;
  HRESULT get_URL(BSTR* pbstrURL) override {
    if (pbstrURL == nullptr) return E_POINTER;
    *pbstrURL = SysAllocString(m_url.Text());
    return S_OK;
  }
  HRESULT get_controls(IWMPControls** ppControl) override;
  HRESULT get_settings(IWMPSettings** ppSettings) override;

  HRESULT Play() {
    if (m_music == nullptr) return E_UNEXPECTED;
    // Scales 0..100 to the mixer's range, whose maximum is 128: volume 50 gives 50 * 128 / 100 =
    // 64. It is applied again here because SetVolume may have run before the audio device was
    // opened.
    Mix_VolumeMusic(m_volume * MIX_MAX_VOLUME / 100);
    return Mix_PlayMusic(m_music, 1) == 0 ? S_OK : E_FAIL;  // once
  }
  HRESULT Stop() {
    if (m_music != nullptr) Mix_HaltMusic();
    return S_OK;
  }
  double Duration() const { return m_seconds; }
  void SetVolume(long volume) {
    // Out-of-range values are clamped, not refused: -5 becomes 0 and 150 becomes 100.
    m_volume = volume < 0 ? 0 : volume > 100 ? 100 : static_cast<int>(volume);
    Mix_VolumeMusic(m_volume * MIX_MAX_VOLUME / 100);
  }
  long Volume() const { return m_volume; }

 private:
  // Stops playback before freeing the music, then clears the pointer so that a repeated call, or
  // the destructor after put_URL, does nothing.
  void Unload() {
    if (m_music == nullptr) return;
    Mix_HaltMusic();
    Mix_FreeMusic(m_music);
    m_music = nullptr;
  }

  CBstr m_url;
  Mix_Music* m_music = nullptr;
  // In seconds; 0 while nothing is loaded or when the length is unknown.
  double m_seconds = 0;
  int m_volume = 50;
};

// Holds a reference to the player, so it keeps working after the caller has released the player
// itself. The player keeps no pointer back, so no reference cycle arises.
class CControls final : public CSimpleObject<CControls, IWMPControls> {
 public:
  static constexpr const IID& kIid = IID_IWMPControls_;
  explicit CControls(CPlayer* player) : m_player(player) { m_player->AddRef(); }
  ~CControls() override { m_player->Release(); }
  HRESULT play() override { return m_player->Play(); }
  HRESULT stop() override { return m_player->Stop(); }
  HRESULT get_currentItem(IWMPMedia** ppMedia) override {
    if (ppMedia == nullptr) return E_POINTER;
    *ppMedia = new CMedia(m_player->Duration());
    return S_OK;
  }

 private:
  CPlayer* m_player;
};

// Keeps the player alive in the same way as CControls.
class CSettings final : public CSimpleObject<CSettings, IWMPSettings> {
 public:
  static constexpr const IID& kIid = IID_IWMPSettings_;
  explicit CSettings(CPlayer* player) : m_player(player) { m_player->AddRef(); }
  ~CSettings() override { m_player->Release(); }
  HRESULT put_volume(long lVolume) override {
    m_player->SetVolume(lVolume);
    return S_OK;
  }
  HRESULT get_volume(long* plVolume) override {
    if (plVolume == nullptr) return E_POINTER;
    *plVolume = m_player->Volume();
    return S_OK;
  }

 private:
  CPlayer* m_player;
};

HRESULT CPlayer::put_URL(BSTR bstrURL) {
  // The old sound goes first, so any failure below leaves the player empty: play then answers
  // E_UNEXPECTED and the duration is 0, while get_URL already gives the new text.
  Unload();
  m_url = CBstr::Copy(bstrURL);
  m_seconds = 0;
  // An empty URL is a plain unload and succeeds.
  if (m_url.IsEmpty()) return S_OK;
  std::error_code error;
  const std::filesystem::path file = platform::HostPath(m_url.Text());
  // Checked before OpenAudio, so a missing file does not open the audio device. The error_code
  // overload reports file system trouble as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (!OpenAudio()) return E_FAIL;
  m_music = Mix_LoadMUS(file.c_str());
  if (m_music == nullptr) return E_FAIL;
  const double seconds = Mix_MusicDuration(m_music);
  // The mixer answers a negative number when it cannot tell the length; callers see 0 instead.
  m_seconds = seconds > 0 ? seconds : 0;
  return S_OK;
}

HRESULT CPlayer::get_controls(IWMPControls** ppControl) {
  // Each call makes a new wrapper, whose initial reference passes to the caller.
  if (ppControl == nullptr) return E_POINTER;
  *ppControl = new CControls(this);
  return S_OK;
}

HRESULT CPlayer::get_settings(IWMPSettings** ppSettings) {
  if (ppSettings == nullptr) return E_POINTER;
  *ppSettings = new CSettings(this);
  return S_OK;
}

// Lives as a static object for the whole process, so its reference counts are fixed numbers and
// nothing deletes it.
class CPlayerFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }  // a static object
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* player = new CPlayer;
    // The new player has count 1. On success QueryInterface raises it to 2 and the Release below
    // leaves 1 for the caller; for an unsupported interface the Release reaches 0 and frees the
    // player.
    HRESULT hr = player->QueryInterface(riid, ppv);
    player->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

CPlayerFactory g_playerFactory;

HRESULT GetPlayerClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!IsEqualCLSID(clsid, CLSID_WindowsMediaPlayer)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_playerFactory.QueryInterface(riid, ppv);
}

// What holds a control in its window: it keeps the control alive.
class CContainer final : public IUnknown {
 public:
  // The window is not stored; just the control is held, with a reference of its own.
  CContainer(HWND, IUnknown* control) : m_control(control) { m_control->AddRef(); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Private, so the object can only be destroyed through its own Release.
  ~CContainer() { m_control->Release(); }
  IUnknown* m_control;
  std::atomic<ULONG> m_refs{1};
};

}  // namespace

BOOL AtlAxWinInit() {
  platform::RegisterBuiltinClass(CLSID_WindowsMediaPlayer, &GetPlayerClassObject);
  return TRUE;
}

HRESULT AtlAxCreateControlEx(LPCOLESTR lpszName, HWND hWnd, IStream*, IUnknown** ppUnkContainer,
                             IUnknown** ppUnkControl) {
  // Both results are cleared before the checks, so every failure leaves them null.
  if (ppUnkContainer != nullptr) *ppUnkContainer = nullptr;
  if (ppUnkControl != nullptr) *ppUnkControl = nullptr;
  if (lpszName == nullptr || hWnd == nullptr) return E_INVALIDARG;
  // Registers the player class here too, so a caller need not have called AtlAxWinInit before.
  AtlAxWinInit();
  CLSID clsid{};
  HRESULT hr = CLSIDFromString(lpszName, &clsid);
  if (FAILED(hr)) return hr;
  IUnknown* control = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&control));
  if (FAILED(hr)) return hr;
  // The container adds its own reference, separate from the one CoCreateInstance returned.
  if (ppUnkContainer != nullptr) *ppUnkContainer = new CContainer(hWnd, control);
  if (ppUnkControl != nullptr) {
    *ppUnkControl = control;
  } else {
    // Nobody asked for the control, so the creation reference is given up. The container's
    // reference then keeps it alive; without a container this releases the last one held here.
    control->Release();
  }
  return S_OK;
}
