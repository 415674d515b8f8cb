/*
 * Holds the state that the objects of one installation share: the settings last read successfully,
 * the open databases and the activated libraries. Load replaces the settings and drops databases
 * that no longer fit them, while Database opens files on demand and keeps ownership of them. A
 * pointer it returned is sure to be good only while generation() is unchanged, since Load and
 * CloseDatabase can destroy its target.
 */
#include "fusion/sqlite/installation.h"

#include <algorithm>

#include "base/text.h"

namespace kest::fusion::sqlite {

Installation::Installation(std::string home, LibraryChooser* chooser)
    : home_(std::move(home)), chooser_(chooser) {
  Load();
}

bool Installation::Load() {
  InstallationConfig config;
  std::string error;
  // Reading into a local leaves settings, databases and generation as they were when the file is
  // unusable; only loaded() and load_error() change.
  if (!ReadInstallation(home_, config, error)) {
    loaded_ = false;
    load_error_ = error;
    return false;
  }
  ++generation_;
  // A library whose file or settings changed is opened afresh.
  for (auto it = databases_.begin(); it != databases_.end();) {
    // Both lookups must run before config_ is replaced below. A library gone from the file gives
    // null here, and its database is closed.
    const LibraryConfig* now = config.Find(it->first);
    const LibraryConfig* before = config_.Find(it->first);
    const bool same = now && before && now->database == before->database &&
                      now->owner == before->owner && config.full_sync == config_.full_sync;
    it = same ? std::next(it) : databases_.erase(it);
  }
  config_ = std::move(config);
  loaded_ = true;
  load_error_.clear();
  return true;
}

LibraryDatabase* Installation::Database(const std::string& library, std::string& error) {
  // A name spelled as its key (the objects pass the configuration's own spelling) is found
  // without making the key.
  if (auto it = databases_.find(library); it != databases_.end()) return it->second.get();
  const std::string key = UCase(Trim(library));
  if (auto it = databases_.find(key); it != databases_.end()) return it->second.get();
  const LibraryConfig* config = config_.Find(library);
  if (config == nullptr) {
    error = "The DM installation has no library named " + Trim(library);
    return nullptr;
  }
  auto db = LibraryDatabase::Open(JoinPath(home_, config->database), *config, config_.full_sync,
                                  false, error);
  // A failed open is not stored, so the next call tries again.
  if (!db) return nullptr;
  return (databases_[key] = std::move(db)).get();
}

void Installation::CloseDatabase(const std::string& library) {
  databases_.erase(UCase(Trim(library)));
  ++generation_;
}

bool Installation::IsActivated(const std::string& library) const {
  // The objects pass the configuration's own spelling, found as it stands.
  if (std::find(activated_.begin(), activated_.end(), library) != activated_.end()) return true;
  const std::string key = UCase(Trim(library));
  return std::find(activated_.begin(), activated_.end(), key) != activated_.end();
}

void Installation::SetActivated(const std::string& library) {
  // Keeps each name once, whatever its case; Load leaves this list alone.
  if (IsActivated(library)) return;
  activated_.push_back(UCase(Trim(library)));
}

}  // namespace kest::fusion::sqlite
