// synchost: our stand-in for the device's sync service and RAPI server. It
// loads a provider library as they do and drives one operation through its
// exports, printing what the library answered, one "name=value" a line:
//
//   synchost download <library> <device file> <stream out> [partner bit]
//                     [desktop-failed] [rescan]
//       initial-scan notification, read setup, packets until the last one
//       (their sizes as sizes=a,b,...), read reset, then the clear-change
//       notification that confirms it (after SyncData code 9 with
//       desktop-failed); with rescan, another initial scan 3.5 s later
//       (a provider may take a file it just read as still in use for 3 s)
//   synchost upload <library> <stream in> [partner bit]
//       write setup, the stream in packets of 4000 bytes until one is
//       refused (their number as sent), write reset
//   synchost notify <library> <device file> <flags> [partner bit] [times]
//       the notification, given again with the calling-back flag while
//       the library asks to be called back, at most `times` times (1); the
//       last answer as notify, notify.changed, notify.deleted and
//       notify.flags, and the number of call-back requests as callbacks
//   synchost syncdata <library> get <code> [buffer size] | set <code> [<text>]
//   synchost rapi <library> <export> <input file or -> <output file>
//       calls a RAPI extension function; the output buffer is written
//       to the file and freed with LocalFree
//   synchost hold <library> [partner bit]
//       keeps the library loaded until its standard input ends; with a
//       partner bit, the object type is started first (its timer runs)
//
// Paths on the command line are host paths. Exit code 0 when the operation
// could be driven, 2 for a usage error or a library that does not load.
#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/sync/ActiveSync.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/Module.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string PlatformPath(const std::string& host) {
  std::u16string path = platform::Utf8ToUtf16(host);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

void SetName(OBJTYPENAME name, std::u16string_view text) {
  std::memset(name, 0, sizeof(OBJTYPENAME));
  std::memcpy(name, text.data(), std::min<size_t>(text.size(), 99) * 2);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Print(const char* name, long long value) { std::printf("%s=%lld\n", name, value); }
void PrintHr(const char* name, HRESULT hr) { std::printf("%s=0x%08X\n", name, static_cast<unsigned>(hr)); }

struct Provider {
  HMODULE module = nullptr;
  InitObjTypeFunction initObjType = nullptr;
  ObjectNotifyFunction objectNotify = nullptr;
  GetObjTypeInfoFunction getObjTypeInfo = nullptr;
  ReportStatusFunction reportStatus = nullptr;
  SyncDataFunction syncData = nullptr;

  bool Load(const std::string& library) {
    std::u16string path = PlatformPath(library);
    module = LoadLibrary(path.c_str());
    if (module == nullptr) return false;
    initObjType = reinterpret_cast<InitObjTypeFunction>(GetProcAddress(module, "InitObjType"));
    objectNotify = reinterpret_cast<ObjectNotifyFunction>(GetProcAddress(module, "ObjectNotify"));
    getObjTypeInfo = reinterpret_cast<GetObjTypeInfoFunction>(GetProcAddress(module, "GetObjTypeInfo"));
    reportStatus = reinterpret_cast<ReportStatusFunction>(GetProcAddress(module, "ReportStatus"));
    syncData = reinterpret_cast<SyncDataFunction>(GetProcAddress(module, "SyncData"));
    return initObjType && objectNotify && getObjTypeInfo && reportStatus && syncData;
  }
  ~Provider() {
    if (module != nullptr && std::getenv("SYNCHOST_KEEP") == nullptr) FreeLibrary(module);
  }
};

IReplObjHandler* Start(Provider& provider, UINT partnerBit) {
  IReplObjHandler* handler = nullptr;
  std::u16string type = u"VBQSync";
  Print("init", provider.initObjType(type.data(), &handler, partnerBit));
  return handler;
}

void Stop(Provider& provider, IReplObjHandler* handler) {
  if (handler != nullptr) handler->Release();
  Print("down", provider.initObjType(nullptr, nullptr, 0));
}

// Prints the answer as <prefix>, <prefix>.changed, <prefix>.deleted, <prefix>.flags.
BOOL Notify(Provider& provider, const char* prefix, UINT flags, UINT partnerBit, CEOID* oid,
            UINT* answeredFlags = nullptr) {
  OBJNOTIFY notify{};
  notify.cbStruct = sizeof(notify);
  SetName(notify.szObjType, u"VBQSync");
  notify.uFlags = flags;
  notify.uPartnerBit = partnerBit;
  notify.oidObject = *oid;
  if (flags & ONF_CLEAR_CHANGE) {
    notify.poid = oid;
  } else {
    CeOidGetInfo(*oid, &notify.oidInfo);
  }
  BOOL result = provider.objectNotify(&notify);
  const std::string name = prefix;
  Print(name.c_str(), result);
  Print((name + ".changed").c_str(), notify.cOidChg);
  Print((name + ".deleted").c_str(), notify.cOidDel);
  Print((name + ".flags").c_str(), notify.uFlags);
  if (answeredFlags != nullptr) *answeredFlags = notify.uFlags;
  return result;
}

int Download(Provider& provider, const std::string& deviceFile, const std::string& out, UINT partnerBit,
             bool desktopFailed, bool rescan) {
  IReplObjHandler* handler = Start(provider, partnerBit);
  if (handler == nullptr) return 2;
  std::u16string file = PlatformPath(deviceFile);
  CEOID oid = platform::RegisterFileObject(file.c_str());
  Notify(provider, "notify", ONF_FILE, partnerBit, &oid);
  REPLSETUP setup{};
  setup.cbStruct = sizeof(setup);
  setup.fRead = TRUE;
  SetName(setup.szObjType, u"VBQSync");
  setup.oid = oid;
  PrintHr("setup", handler->Setup(&setup));
  std::string stream;
  std::string sizes;
  HRESULT hr = S_OK;
  int packets = 0;
  do {
    LPSTR data = nullptr;
    DWORD length = 0;
    hr = handler->GetPacket(&data, &length, 4000);
    if (FAILED(hr)) break;
    stream.append(data, length);
    sizes += (packets == 0 ? "" : ",") + std::to_string(length);
    ++packets;
  } while (hr != RWRN_LAST_PACKET);
  PrintHr("get", hr);
  Print("packets", packets);
  std::printf("sizes=%s\n", sizes.c_str());
  PrintHr("reset", handler->Reset(&setup));
  std::ofstream(out, std::ios::binary | std::ios::trunc) << stream;
  if (SUCCEEDED(hr)) {
    if (desktopFailed) {
      SDREQUEST failed{};
      SetName(failed.szObjType, u"VBQSync");
      failed.fSet = TRUE;
      failed.uCode = 9;
      PrintHr("failed", provider.syncData(&failed));
    }
    CEOID confirmed = oid;
    Notify(provider, "confirm", ONF_CLEAR_CHANGE, partnerBit, &confirmed);
    if (rescan) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3500));
      CEOID again = oid;
      Notify(provider, "rescan", ONF_FILE, partnerBit, &again);
    }
  }
  Stop(provider, handler);
  return 0;
}

int Upload(Provider& provider, const std::string& in, UINT partnerBit) {
  IReplObjHandler* handler = Start(provider, partnerBit);
  if (handler == nullptr) return 2;
  std::string stream = ReadAll(in);
  REPLSETUP setup{};
  setup.cbStruct = sizeof(setup);
  setup.fRead = FALSE;
  SetName(setup.szObjType, u"VBQSync");
  PrintHr("setup", handler->Setup(&setup));
  HRESULT hr = S_OK;
  int sent = 0;
  for (size_t at = 0; at < stream.size() && SUCCEEDED(hr); at += 4000) {
    std::string packet = stream.substr(at, 4000);
    hr = handler->SetPacket(packet.data(), static_cast<DWORD>(packet.size()));
    ++sent;
  }
  PrintHr("set", hr);
  Print("sent", sent);
  PrintHr("reset", handler->Reset(&setup));
  Stop(provider, handler);
  return 0;
}

int SyncDataCall(Provider& provider, int argc, char** argv) {
  if (argc < 5) return 2;
  SDREQUEST request{};
  SetName(request.szObjType, u"VBQSync");
  request.fSet = std::strcmp(argv[3], "set") == 0;
  request.uCode = static_cast<UINT>(std::atoi(argv[4]));
  std::vector<BYTE> buffer;
  if (request.fSet) {
    if (argc > 5) {
      std::u16string text = PlatformPath(argv[5]);
      buffer.resize((text.size() + 1) * 2);
      std::memcpy(buffer.data(), text.c_str(), buffer.size());
    }
  } else if (argc > 5) {
    buffer.resize(static_cast<size_t>(std::atoi(argv[5])));
  }
  request.lpData = buffer.empty() ? nullptr : buffer.data();
  request.cbData = static_cast<UINT>(buffer.size());
  PrintHr("syncdata", provider.syncData(&request));
  Print("length", request.cbData);
  std::string hex;
  for (BYTE b : buffer) {
    char part[4];
    std::snprintf(part, sizeof part, "%02X", b);
    hex += part;
  }
  if (!request.fSet) std::printf("data=%s\n", hex.c_str());
  return 0;
}

using RapiFunction = HRESULT (*)(DWORD, BYTE*, DWORD*, BYTE**, void*);

int Rapi(Provider& provider, const std::string& name, const std::string& in, const std::string& out) {
  auto function = reinterpret_cast<RapiFunction>(GetProcAddress(provider.module, name.c_str()));
  if (function == nullptr) return 2;
  std::string input = in == "-" ? std::string() : ReadAll(in);
  // The server owns the input buffer; the function may not keep it.
  std::vector<BYTE> buffer(input.begin(), input.end());
  DWORD outLength = 0;
  BYTE* output = nullptr;
  HRESULT hr = function(static_cast<DWORD>(buffer.size()), buffer.empty() ? nullptr : buffer.data(), &outLength,
                        &output, nullptr);
  PrintHr("rapi", hr);
  Print("output", output != nullptr ? static_cast<long long>(outLength) : -1);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  if (output != nullptr) {
    file.write(reinterpret_cast<const char*>(output), outLength);
    LocalFree(output);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string command = argv[1];
  Provider provider;
  if (!provider.Load(argv[2])) {
    std::fprintf(stderr, "cannot load %s (error %u)\n", argv[2], GetLastError());
    return 2;
  }
  auto partner = [&](int index) { return argc > index ? static_cast<UINT>(std::atoi(argv[index])) : 1u; };
  int result = 2;
  if (command == "download" && argc >= 5) {
    auto option = [&](const char* name) {
      for (int i = 6; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return true;
      }
      return false;
    };
    result = Download(provider, argv[3], argv[4], partner(5), option("desktop-failed"), option("rescan"));
  } else if (command == "upload" && argc >= 4) {
    result = Upload(provider, argv[3], partner(4));
  } else if (command == "notify" && argc >= 5) {
    IReplObjHandler* handler = Start(provider, partner(5));
    std::u16string file = PlatformPath(argv[3]);
    CEOID oid = platform::RegisterFileObject(file.c_str());
    const UINT flags = static_cast<UINT>(std::strtoul(argv[4], nullptr, 0));
    const int times = argc > 6 ? std::atoi(argv[6]) : 1;
    int callBacks = 0;
    bool callingBack = false;
    for (int i = 0; i < times; ++i) {
      UINT answer = 0;
      Notify(provider, "notify", callingBack ? flags | ONF_CALLING_BACK : flags, partner(5), &oid, &answer);
      callingBack = answer == ONF_CALL_BACK;
      if (!callingBack) break;
      ++callBacks;
    }
    Print("callbacks", callBacks);
    Stop(provider, handler);
    result = 0;
  } else if (command == "syncdata") {
    result = SyncDataCall(provider, argc, argv);
  } else if (command == "rapi" && argc >= 6) {
    result = Rapi(provider, argv[3], argv[4], argv[5]);
  } else if (command == "hold") {
    IReplObjHandler* handler = argc > 3 ? Start(provider, partner(3)) : nullptr;
    std::printf("loaded=1\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    if (argc > 3) Stop(provider, handler);
    result = 0;
  }
  std::fflush(stdout);
  return result;
}
