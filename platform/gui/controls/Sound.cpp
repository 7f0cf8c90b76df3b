// MessageBeep and PlaySound. A WAV file is checked (RIFF/WAVE with a format
// and a data chunk) and handed to the host's player (aplay or paplay, run
// without a shell, the path as one argument) when the host has a sound
// device; otherwise PlaySound fails clearly with ERROR_NOT_SUPPORTED.
#include "platform/gui/controls/MessageBox.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

// Handed to posix_spawn, so the player runs with this process's environment.
extern char** environ;

namespace {

// PlaySound holds this for its whole run, including the playing time of a synchronous sound, so
// calls from several threads take turns.
std::mutex g_soundMutex;
pid_t g_player = 0;  // the running asynchronous player, if any

bool HasSoundDevice() {
  std::error_code ec;
  // The error code form makes a missing /dev/snd an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
    std::string name = entry.path().filename().string();
    // ALSA names playback devices with a final p and capture devices with a final c: pcmC0D0p
    // counts, pcmC0D0c does not.
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
  }
  return false;
}

// The directory counts before the tool: anything found in /usr/bin wins over /bin, and within one
// directory aplay wins over paplay. Empty when neither is there.
std::string FindPlayer() {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    for (const char* tool : {"aplay", "paplay"}) {
      std::string path = std::string(dir) + tool;
      if (access(path.c_str(), X_OK) == 0) return path;
    }
  }
  return {};
}

// Walks the chunks after the 12-byte header until the data chunk, which must come after a format
// chunk. The total size in the header is not compared with the file.
bool IsWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[12] = {};
  if (!in.read(header, 12)) return false;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
  bool fmt = false;
  char chunk[8];
  while (in.read(chunk, 8)) {
    // The size is little-endian; going through uint8_t keeps bytes of 0x80 and above from being
    // sign-extended.
    uint32_t size = static_cast<uint8_t>(chunk[4]) | static_cast<uint8_t>(chunk[5]) << 8 |
                    static_cast<uint8_t>(chunk[6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(chunk[7])) << 24;
    if (std::memcmp(chunk, "fmt ", 4) == 0) fmt = size >= 16;
    if (std::memcmp(chunk, "data", 4) == 0) return fmt;
    // RIFF pads chunks to an even length, so a body of 5 bytes is skipped as 6.
    in.seekg(size + (size & 1), std::ios::cur);
  }
  return false;
}

// The wait after the signal reaps the child, so no zombie process is left.
void StopPlayer() {
  if (g_player > 0) {
    kill(g_player, SIGTERM);
    waitpid(g_player, nullptr, 0);
    g_player = 0;
  }
}

}  // namespace

BOOL MessageBeep(UINT) { return TRUE; }  // the device's beep has no host counterpart worth a process

BOOL PlaySound(LPCTSTR sound, HMODULE, DWORD flags) {
  std::lock_guard lock(g_soundMutex);
  // A null name is the request to stop the asynchronous sound.
  if (!sound) {
    StopPlayer();
    return TRUE;
  }
  if (flags & (SND_MEMORY | SND_ALIAS)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::string path = platform::Utf16ToUtf8(sound);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!IsWave(path)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // The file is checked before the host, so a missing or malformed file gets its own error code
  // even where no sound can be played.
  std::string player = FindPlayer();
  if (!HasSoundDevice() || player.empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (g_player > 0 && waitpid(g_player, nullptr, WNOHANG) == 0 && (flags & SND_NOSTOP)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  StopPlayer();
  // "paplay" contains "aplay" too, so the second test is needed to tell them apart.
  bool aplay = player.find("aplay") != std::string::npos && player.find("paplay") == std::string::npos;
  std::string quiet = aplay ? "-q" : "--volume=65536";
  char* argv[] = {player.data(), quiet.data(), path.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, player.c_str(), nullptr, nullptr, argv, environ) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // An asynchronous player is remembered so that a later call can stop it; a synchronous one is
  // waited for here, and its exit code decides the result.
  if (flags & SND_ASYNC) {
    g_player = pid;
    return TRUE;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return TRUE;
}
