#include "platform/qt/qsettings_store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace kest::platform {

namespace {

// QSettings reads "/" and "\" in a key as group separators; registry names may hold them.
QString Escape(const std::string& name) {
  QString out;
  for (const QChar c : QString::fromUtf8(name)) {
    if (c == '%' || c == '/' || c == '\\') {
      out += QString("%%1").arg(c.unicode(), 2, 16, QChar('0'));
    } else {
      out += c;
    }
  }
  return out;
}

QString FileName(const std::string& app_name) {
  QString name = QString::fromUtf8(app_name);
  name.replace('/', '_').replace('\\', '_');
  return name + ".ini";
}

// The registry matches names without regard to case: "Rightfax" and "RightFax" are one section.
// A name already stored under another case is used as stored, so a value never exists twice.
QString StoredSpelling(const QStringList& stored, const QString& wanted) {
  for (const QString& name : stored) {
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
  }
  return wanted;
}

// Opens the group of `section` and gives the stored spelling of `key` in it.
QString EnterSection(QSettings& s, const std::string& section, const std::string& key) {
  s.beginGroup(StoredSpelling(s.childGroups(), Escape(section)));
  return StoredSpelling(s.childKeys(), Escape(key));
}

}  // namespace

QSettingsStore::QSettingsStore(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) {
    folder_ =
        (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/KestSync")
            .toStdString();
  }
}

std::string QSettingsStore::FilePath(const std::string& app_name) const {
  const QDir folder(QString::fromStdString(folder_));
  const QString name = StoredSpelling(folder.entryList({"*.ini"}, QDir::Files), FileName(app_name));
  return folder.filePath(name).toStdString();
}

std::string QSettingsStore::GetSetting(const std::string& app_name, const std::string& section,
                                       const std::string& key, const std::string& default_value) {
  QSettings s(QString::fromStdString(FilePath(app_name)), QSettings::IniFormat);
  const QVariant v = s.value(EnterSection(s, section, key));
  if (!v.isValid()) return default_value;
  return v.toString().toStdString();
}

void QSettingsStore::SaveSetting(const std::string& app_name, const std::string& section,
                                 const std::string& key, const std::string& value) {
  QDir().mkpath(QString::fromStdString(folder_));
  QSettings s(QString::fromStdString(FilePath(app_name)), QSettings::IniFormat);
  s.setValue(EnterSection(s, section, key), QString::fromStdString(value));
  s.endGroup();
  s.sync();
}

void QSettingsStore::DeleteSetting(const std::string& app_name, const std::string& section,
                                   const std::string& key) {
  // QSettings takes an empty key for the whole group; removing one value must not do that.
  if (key.empty()) return;
  QSettings s(QString::fromStdString(FilePath(app_name)), QSettings::IniFormat);
  s.remove(EnterSection(s, section, key));
  s.endGroup();
  s.sync();
}

}  // namespace kest::platform
