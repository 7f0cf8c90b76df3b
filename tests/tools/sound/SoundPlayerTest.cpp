// The media player control on SDL2_mixer with no audio device (it plays to
// nothing), and vbqsound: a generated WAV file played for its duration and
// the margin, then the program ends; a missing file ends at once with 0; a
// file that is no sound ends with the player's failure as exit code.
#include "platform/base/Bstr.h"
#include "platform/com/CoCreate.h"
#include "platform/com/ComInit.h"
#include "platform/com/media/MediaPlayer.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Wait.h"
#include "tests/support/TestEnvironment.h"
#include "tools/sound/VBQSound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using vorbel::test::TempDir;

// A mono 16-bit WAV file of silence that lasts `seconds`.
void WriteWav(const std::filesystem::path& file, double seconds) {
  const std::uint32_t rate = 8000;
  const std::uint32_t frames = static_cast<std::uint32_t>(seconds * rate);
  const std::uint32_t data = frames * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);         // PCM
  u16(1);         // mono
  u32(rate);
  u32(rate * 2);  // bytes a second
  u16(2);         // bytes a frame
  u16(16);        // bits a sample
  out.write("data", 4);
  u32(data);
  out << std::string(data, '\0');
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(SoundTest, ThePlayerReportsTheDurationAndKeepsTheVolumeInRange) {
  const std::filesystem::path file = TempDir() / "tone.wav";
  WriteWav(file, 1.5);
  ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
  ASSERT_TRUE(AtlAxWinInit());
  ComPtr<IWMPCore> player;
  ASSERT_EQ(CoCreateInstance(CLSID_WindowsMediaPlayer, nullptr, CLSCTX_INPROC_SERVER, IID_IWMPCore, player.OutVoid()),
            S_OK);
  ComPtr<IWMPSettings> settings;
  ASSERT_EQ(player->get_settings(settings.Out()), S_OK);
  long volume = -1;
  settings->put_volume(250);
  settings->get_volume(&volume);
  EXPECT_EQ(volume, 100);
  settings->put_volume(-3);
  settings->get_volume(&volume);
  EXPECT_EQ(volume, 0);

  CBstr missing = CBstr::Copy(platform::PlatformPath(TempDir() / "gone.wav").c_str());
  EXPECT_EQ(player->put_URL(missing.Get()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  const std::filesystem::path text = TempDir() / "notes.wav";
  std::ofstream(text) << "not a sound";
  CBstr garbage = CBstr::Copy(platform::PlatformPath(text).c_str());
  EXPECT_EQ(player->put_URL(garbage.Get()), E_FAIL);

  CBstr url = CBstr::Copy(platform::PlatformPath(file).c_str());
  ASSERT_EQ(player->put_URL(url.Get()), S_OK);
  ComPtr<IWMPControls> controls;
  ASSERT_EQ(player->get_controls(controls.Out()), S_OK);
  EXPECT_EQ(controls->play(), S_OK);
  ComPtr<IWMPMedia> media;
  ASSERT_EQ(controls->get_currentItem(media.Out()), S_OK);
  double seconds = 0;
  EXPECT_EQ(media->get_duration(&seconds), S_OK);
  EXPECT_NEAR(seconds, 1.5, 0.01);
  EXPECT_EQ(controls->stop(), S_OK);
  player.Reset();
  CoUninitialize();
}

// A media item whose duration reads as given.
class FixedDurationMedia final : public IWMPMedia {
 public:
  FixedDurationMedia(HRESULT result, double seconds) : m_result(result), m_seconds(seconds) {}
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT get_duration(double* seconds) override {
    *seconds = m_seconds;
    return m_result;
  }

 private:
  HRESULT m_result;
  double m_seconds;
};

// How long vbqsound keeps playing, without waiting for it: the duration; 10 s
// for one that reads as exactly 0; 3 s when there is none to read.
TEST_F(SoundTest, ThePlayTimeIsTheDurationTenSecondsForNoLengthAndThreeWhenUnknown) {
  const struct {
    HRESULT result;
    double seconds;
    double playTime;
  } cases[] = {
      {S_OK, 0, 10000}, {S_OK, 2.5, 2500}, {S_OK, 0.001, 1}, {S_OK, -1, 3000}, {E_FAIL, 0, 3000}, {E_FAIL, 2.5, 3000},
  };
  for (const auto& c : cases) {
    FixedDurationMedia media(c.result, c.seconds);
    EXPECT_EQ(GetPlayTime(&media), c.playTime) << c.seconds << " s, 0x" << std::hex << c.result;
  }
  EXPECT_EQ(GetPlayTime(nullptr), 3000);
}

// Runs vbqsound with the command line; its exit code and how long it ran.
std::pair<DWORD, double> RunSound(const std::u16string& commandLine) {
  std::u16string program = platform::PlatformPath(VBQSOUND_PROGRAM);
  std::u16string line = commandLine;
  PROCESS_INFORMATION info{};
  const auto start = std::chrono::steady_clock::now();
  if (!CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
    ADD_FAILURE() << "vbqsound did not start";
    return {0xFFFFFFFF, 0};
  }
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  if (info.hThread != nullptr) CloseHandle(info.hThread);
  return {code, seconds};
}

TEST_F(SoundTest, PlaysAGeneratedWavForItsDurationAndTheMarginThenEnds) {
  const std::filesystem::path folder = TempDir() / "my sounds";
  std::filesystem::create_directories(folder);
  WriteWav(folder / "alarm tone.wav", 1.5);
  const std::u16string path = platform::PlatformPath(folder / "alarm tone.wav");
  for (const std::u16string& line : {u"\"" + path + u"\"", path}) {  // quoted, and the whole line as it stands
    auto [code, seconds] = RunSound(line);
    EXPECT_EQ(code, 0u);
    EXPECT_GE(seconds, 1.6);  // the sound's 1.5 s and the 0.1 s margin
  }
}

TEST_F(SoundTest, AMissingFileEndsAtOnceAndNoSoundEndsWithThePlayersFailure) {
  EXPECT_EQ(RunSound(platform::PlatformPath(TempDir() / "gone.wav")).first, 0u);
  EXPECT_EQ(RunSound(u"").first, 0u);
  const std::filesystem::path text = TempDir() / "notes.wav";
  std::ofstream(text) << "not a sound";
  EXPECT_EQ(RunSound(platform::PlatformPath(text)).first, static_cast<DWORD>(E_FAIL));
}

}  // namespace
