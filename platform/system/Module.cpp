/*
 * Serves the module calls from two sources: symbol tables registered inside the program, and
 * shared objects opened through the host's loader. An HMODULE is accordingly the address of a
 * BuiltinLibrary or the base address of a mapped image, and functions given a handle try the
 * built-ins first. LoadLibrary records an image with a count, which FreeLibrary brings down,
 * closing the image at zero. One registry lock guards both tables; dlopen is called outside it,
 * because a library's initializers may themselves call into this code.
 */
#include "platform/system/Module.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/system/KernelText.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

// The object's address is its module handle, so it must neither move nor be destroyed while the
// process runs.
struct BuiltinLibrary {
  std::u16string name;
  std::map<std::string, FARPROC> symbols;
};

// One loader handle per image, however often it was loaded; count is the number of LoadLibrary
// calls not yet matched by FreeLibrary.
struct LoadedLibrary {
  void* dl_handle;
  int count;
};

struct ModuleRegistry {
  std::mutex lock;
  // Held by pointer so that the addresses used as handles survive growth of the vector.
  std::vector<std::unique_ptr<BuiltinLibrary>> builtins;
  std::map<HMODULE, LoadedLibrary> loaded;  // by LoadLibrary, with their reference counts
};

// Built on first use and never freed, so it works during static initialization and destruction
// too. coredll.dll is there from the start, even before any symbol is registered for it.
ModuleRegistry& Registry() {
  static ModuleRegistry* registry = [] {
    auto* r = new ModuleRegistry;
    r->builtins.push_back(std::make_unique<BuiltinLibrary>(BuiltinLibrary{u"coredll.dll", {}}));
    return r;
  }();
  return *registry;
}

// Under the registry lock.
BuiltinLibrary* FindBuiltin(ModuleRegistry& r, std::u16string_view name) {
  // The whole name must match, extension included: "COREDLL.DLL" finds coredll.dll, "coredll" does
  // not.
  std::u16string lowered = kernel_text::AsciiLower(name);
  for (auto& builtin : r.builtins) {
    if (kernel_text::AsciiLower(builtin->name) == lowered) return builtin.get();
  }
  return nullptr;
}

// Only compares addresses and never reads through `module`, so any handle value may be passed. The
// caller holds the registry lock.
BuiltinLibrary* BuiltinFromHandle(ModuleRegistry& r, HMODULE module) {
  for (auto& builtin : r.builtins) {
    if (reinterpret_cast<HMODULE>(builtin.get()) == module) return builtin.get();
  }
  return nullptr;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// `ending` must already be lower case. The text must be longer than the ending, so a bare ".dll"
// does not count.
bool EndsWithNoCase(const std::string& text, const std::string& ending) {
  return text.size() > ending.size() && LowerAscii(text.substr(text.size() - ending.size())) == ending;
}

// Host file names a platform module name may stand for, most literal first.
std::vector<std::string> HostNames(const std::string& base) {
  // "Foo.dll" gives Foo.dll, libFoo.so and Foo.so; "App.exe" gives App.exe, App and app.
  std::vector<std::string> names = {base};
  if (EndsWithNoCase(base, ".dll")) {
    std::string stem = base.substr(0, base.size() - 4);
    names.push_back("lib" + stem + ".so");
    names.push_back(stem + ".so");
  } else if (EndsWithNoCase(base, ".exe")) {
    names.push_back(base.substr(0, base.size() - 4));
    names.push_back(LowerAscii(base.substr(0, base.size() - 4)));
  }
  return names;
}

std::string HostPathOf(std::u16string_view platform_path) {
  std::string path = Utf16ToUtf8(platform_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::u16string PlatformPathOf(const std::string& host_path) {
  std::u16string path = Utf8ToUtf16(host_path);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

// Empty when the link cannot be read.
std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

struct Image {
  HMODULE base;
  std::string path;  // full host path
  bool executable;
};

// Every image mapped in this process; the executable first.
std::vector<Image> LoadedImages() {
  std::vector<Image> images;
  auto visit = [](struct dl_phdr_info* info, size_t, void* data) -> int {
    auto* out = static_cast<std::vector<Image>*>(data);
    Dl_info where;
    // The program headers lie inside the image, so dladdr on their address yields the image's
    // base, the value used as its handle.
    if (info->dlpi_phnum == 0 || dladdr(info->dlpi_phdr, &where) == 0 || where.dli_fbase == nullptr) return 0;
    std::string path = info->dlpi_name ? info->dlpi_name : "";
    // The loader reports the program itself first and without a name, so its path is looked up
    // separately. Later nameless entries are skipped.
    if (out->empty() && path.empty()) path = ExecutablePath();
    if (path.empty()) return 0;  // the kernel's vDSO and the like
    out->push_back(Image{static_cast<HMODULE>(where.dli_fbase), path, out->empty()});
    return 0;
  };
  dl_iterate_phdr(visit, &images);
  return images;
}

// The dynamic section also lies inside the image, so this gives the same base as LoadedImages.
// Handles from LoadLibrary and GetModuleHandle therefore compare equal.
HMODULE BaseOfHandle(void* dl_handle) {
  struct link_map* map = nullptr;
  if (dlinfo(dl_handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  Dl_info where;
  if (dladdr(reinterpret_cast<void*>(map->l_ld), &where) == 0) return nullptr;
  return static_cast<HMODULE>(where.dli_fbase);
}

// A loaded image whose file name is one of the names a platform name stands for.
HMODULE FindLoadedByName(const std::string& base) {
  std::vector<std::string> names = HostNames(base);
  for (std::string& name : names) name = LowerAscii(name);
  // Images are walked in load order, so the first image matching any of the names wins, not the
  // most literal name.
  for (const Image& image : LoadedImages()) {
    std::string file = LowerAscii(std::filesystem::path(image.path).filename().string());
    for (const std::string& name : names) {
      if (file == name) return image.base;
    }
  }
  return nullptr;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Both "a.so" and "/a.so" give an empty folder; callers that care look for the slash themselves.
std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Finds a symbol in a built-in's table, else through a loader handle. That handle comes from the
// registry or, for images LoadLibrary did not load, is borrowed for this one call.
FARPROC Lookup(HMODULE module, const std::string& symbol) {
  ModuleRegistry& r = Registry();
  void* dl_handle = nullptr;
  bool close_after = false;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    if (BuiltinLibrary* builtin = BuiltinFromHandle(r, module)) {
      auto it = builtin->symbols.find(symbol);
      if (it == builtin->symbols.end()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
      }
      return it->second;
    }
    auto it = r.loaded.find(module);
    if (it != r.loaded.end()) dl_handle = it->second.dl_handle;
  }
  if (dl_handle == nullptr) {
    // A module loaded some other way (the executable, a linked library).
    for (const Image& image : LoadedImages()) {
      if (image.base != module) continue;
      // The executable is opened by a null name. For the others RTLD_NOLOAD gives a handle only if
      // the image is still mapped, so a lookup never loads anything.
      dl_handle = image.executable ? dlopen(nullptr, RTLD_NOW) : dlopen(image.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
      close_after = dl_handle != nullptr;
      break;
    }
  }
  if (dl_handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* address = dlsym(dl_handle, symbol.c_str());
  // Gives back only the reference taken above; handles held by the registry stay open.
  if (close_after) dlclose(dl_handle);
  if (address == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

}  // namespace

// Answers the first regular file among the host names for the path, in platform form. An empty
// result means none was found; the last error is not set.
std::u16string FindModuleFile(std::u16string_view platform_path) {
  std::string host = HostPathOf(platform_path);
  std::string folder = Folder(host);
  for (const std::string& name : HostNames(BaseName(host))) {
    // "\foo.dll" has an empty folder but a slash, so it becomes "/foo.dll"; a bare "foo.dll" stays
    // relative to the current folder.
    std::string candidate = folder.empty() && host.find('/') == std::string::npos ? name : folder + "/" + name;
    if (IsFile(candidate)) return PlatformPathOf(candidate);
  }
  return std::u16string();
}

void RegisterBuiltinLibrary(std::u16string_view name, std::initializer_list<BuiltinSymbol> symbols) {
  ModuleRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  BuiltinLibrary* builtin = FindBuiltin(r, name);
  if (builtin == nullptr) {
    r.builtins.push_back(std::make_unique<BuiltinLibrary>(BuiltinLibrary{std::u16string(name), {}}));
    builtin = r.builtins.back().get();
  }
  // Registering a name again extends the same library, and a repeated symbol takes the newer
  // address.
  for (const BuiltinSymbol& symbol : symbols) builtin->symbols[symbol.name] = symbol.address;
}

}  // namespace platform

using namespace platform;

// A bare name is tried as a built-in, as an image already mapped, in the program's folder and last
// through the host's library search. A name with a folder is tried only in that folder.
HMODULE LoadLibrary(LPCTSTR name) {
  size_t length = kernel_text::Length(name);
  if (length == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string_view platform_name(name, length);
  std::string host = HostPathOf(platform_name);
  bool bare = host.find('/') == std::string::npos;
  ModuleRegistry& r = Registry();
  if (bare) {
    std::lock_guard<std::mutex> guard(r.lock);
    if (BuiltinLibrary* builtin = FindBuiltin(r, platform_name)) return reinterpret_cast<HMODULE>(builtin);
  }

  // Files to try, in order; a bare name also goes to the host's library search.
  std::vector<std::string> candidates;
  std::string base = BaseName(host);
  if (bare) {
    std::string program_folder = Folder(ExecutablePath());
    for (const std::string& file : HostNames(base)) candidates.push_back(program_folder + "/" + file);
  } else {
    std::string folder = Folder(host);
    // Relative folders are resolved against the current folder. An empty one means the root here,
    // since the path is known to contain a slash.
    if (!folder.empty() && folder[0] != '/') {
      std::error_code ec;
      folder = std::filesystem::absolute(folder, ec).string();
    }
    for (const std::string& file : HostNames(base)) candidates.push_back(folder + "/" + file);
  }
  void* dl_handle = nullptr;
  if (bare) {
    if (HMODULE loaded = FindLoadedByName(base)) {
      for (const Image& image : LoadedImages()) {
        // Takes another reference to the mapped image instead of loading a second copy from
        // elsewhere.
        if (image.base == loaded) dl_handle = dlopen(image.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
      }
    }
  }
  // A file that exists but will not load does not end the search; the next candidate is tried.
  for (size_t i = 0; dl_handle == nullptr && i < candidates.size(); ++i) {
    if (IsFile(candidates[i])) dl_handle = dlopen(candidates[i].c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (dl_handle == nullptr && bare) {
    for (const std::string& file : HostNames(base)) {
      if ((dl_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
    }
  }
  if (dl_handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE module = BaseOfHandle(dl_handle);
  if (module == nullptr) {
    dlclose(dl_handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(r.lock);
  // Entries start at zero and are counted up below. A second load of the same image finds the
  // entry, closes its extra loader handle and raises the count to 2.
  auto [it, inserted] = r.loaded.try_emplace(module, LoadedLibrary{dl_handle, 0});
  if (!inserted) dlclose(dl_handle);  // the loader counts too; one handle per module is enough
  ++it->second.count;
  return module;
}

namespace {

std::atomic<unsigned long long>& UnloadCount() {
  static std::atomic<unsigned long long> count{0};
  return count;
}

}  // namespace

unsigned long long platform::UnloadedLibraryCount() { return UnloadCount().load(std::memory_order_acquire); }

BOOL FreeLibrary(HMODULE module) {
  ModuleRegistry& r = Registry();
  void* to_close = nullptr;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    // Built-ins are not counted, so freeing one succeeds and changes nothing.
    if (BuiltinFromHandle(r, module)) return TRUE;
    auto it = r.loaded.find(module);
    if (it == r.loaded.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // After three loads, only the third call closes the loader handle.
    if (--it->second.count == 0) {
      to_close = it->second.dl_handle;
      r.loaded.erase(it);
    }
  }
  if (to_close) {
    // Closed outside the lock, because the library's finalizers may call module functions that
    // take it.
    dlclose(to_close);
    // Raised only after dlclose returns, so a thread that reads the new count also sees the
    // effects of that close. The image may stay mapped if something else still refers to it.
    UnloadCount().fetch_add(1, std::memory_order_release);
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  // Ordinals (a small number in place of the name) are not supported.
  if (name == nullptr || reinterpret_cast<UINT_PTR>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return Lookup(module, name);
}

FARPROC GetProcAddress(HMODULE module, LPCWSTR name) {
  if (name == nullptr || reinterpret_cast<UINT_PTR>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Symbol names are kept as UTF-8, both in the built-in tables and by the loader.
  return Lookup(module, Utf16ToUtf8(std::u16string_view(name, kernel_text::Length(name))));
}

// Takes no reference: the result must not be paired with FreeLibrary, and it lasts only as long as
// the module stays loaded. Null names the executable.
HMODULE GetModuleHandle(LPCTSTR name) {
  if (name == nullptr) {
    std::vector<Image> images = LoadedImages();
    return images.empty() ? nullptr : images.front().base;
  }
  std::u16string_view platform_name(name, kernel_text::Length(name));
  ModuleRegistry& r = Registry();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    if (BuiltinLibrary* builtin = FindBuiltin(r, platform_name)) return reinterpret_cast<HMODULE>(builtin);
  }
  std::string host = HostPathOf(platform_name);
  HMODULE module = nullptr;
  if (host.find('/') == std::string::npos) {
    module = FindLoadedByName(host);
  } else {
    std::error_code ec;
    for (const Image& image : LoadedImages()) {
      // Compares the files themselves rather than the text, so links and other spellings of a path
      // match. A path that cannot be examined counts as no match.
      if (std::filesystem::equivalent(image.path, host, ec)) module = image.base;
    }
  }
  if (module == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

DWORD GetModuleFileName(HMODULE module, LPTSTR buffer, DWORD size) {
  std::u16string path;
  if (module == nullptr) {
    path = PlatformPathOf(ExecutablePath());
  } else {
    ModuleRegistry& r = Registry();
    {
      std::lock_guard<std::mutex> guard(r.lock);
      // A built-in has no file, so its path is made up: \Windows\coredll.dll for coredll.dll.
      if (BuiltinLibrary* builtin = BuiltinFromHandle(r, module)) path = u"\\Windows\\" + builtin->name;
    }
    if (path.empty()) {
      for (const Image& image : LoadedImages()) {
        if (image.base == module) {
          path = PlatformPathOf(image.path);
          break;
        }
      }
    }
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  // A path that does not fit is cut, and the answer is then `size`, not the length needed.
  return kernel_text::CopyOut(path, buffer, size);
}
