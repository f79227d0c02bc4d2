// Loading the program's shared modules from the folder beside it.
#include "support/program_parts.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "support/log.h"

namespace harkwell {
namespace {

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

std::mutex& LoadLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void SetProgramPartsFolder(std::filesystem::path folder) { Folder() = std::move(folder); }

const std::filesystem::path& ProgramPartsFolder() { return Folder(); }

void* LoadProgramPart(std::string_view fileName, const char* entryName, std::string& error) {
  const std::lock_guard<std::mutex> guard(LoadLock());
  static std::map<std::string, void*, std::less<>> handles;
  void* handle = nullptr;
  if (const auto known = handles.find(fileName); known != handles.end()) {
    handle = known->second;
  } else {
    const std::filesystem::path path = Folder() / fileName;
    // Its references to the program's own code resolve against the program,
    // which was loaded into the global scope.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = dlerror();
      error = reason != nullptr ? reason : "cannot load " + path.string();
      LogFormat("START", "Loading %s failed: %s", path.c_str(), error.c_str());
      return nullptr;
    }
    LogFormat("START", "Loaded %s", path.c_str());
    handles.emplace(std::string(fileName), handle);
  }
  dlerror();
  void* entry = dlsym(handle, entryName);
  if (entry == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : std::string("no entry ") + entryName;
  }
  return entry;
}

}  // namespace harkwell
