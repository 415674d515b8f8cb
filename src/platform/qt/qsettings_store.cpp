#include "platform/qt/qsettings_store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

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

}  // namespace

QSettingsStore::QSettingsStore(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) {
    folder_ = (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               "/KestSync")
                  .toStdString();
  }
}

std::string QSettingsStore::FilePath(const std::string& app_name) const {
  return (QString::fromStdString(folder_) + "/" + FileName(app_name)).toStdString();
}

std::string QSettingsStore::GetSetting(const std::string& app_name, const std::string& section,
                                       const std::string& key, const std::string& default_value) {
  QSettings s(QString::fromStdString(FilePath(app_name)), QSettings::IniFormat);
  s.beginGroup(Escape(section));
  const QVariant v = s.value(Escape(key));
  if (!v.isValid()) return default_value;
  return v.toString().toStdString();
}

void QSettingsStore::SaveSetting(const std::string& app_name, const std::string& section,
                                 const std::string& key, const std::string& value) {
  QDir().mkpath(QString::fromStdString(folder_));
  QSettings s(QString::fromStdString(FilePath(app_name)), QSettings::IniFormat);
  s.beginGroup(Escape(section));
  s.setValue(Escape(key), QString::fromStdString(value));
  s.endGroup();
  s.sync();
}

void QSettingsStore::DeleteSetting(const std::string& app_name, const std::string& section,
                                   const std::string& key) {
  QSettings s(QString::fromStdString(FilePath(app_name)), QSettings::IniFormat);
  s.beginGroup(Escape(section));
  s.remove(Escape(key));
  s.endGroup();
  s.sync();
}

}  // namespace kest::platform
