/*
 * Puts two implementations of RegistrySettings through one shared sequence of saves, reads and
 * deletes. The sequence expects a store without these settings and leaves most of them behind. The
 * QSettings test depends on that, reading a leftover value through a second store on the same
 * folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "platform/memory_settings.h"
#include "platform/qt/qsettings_store.h"

namespace kest::platform {
namespace {

// Both stores must keep the same promises; each case runs on each.
void ExpectRoundTrips(RegistrySettings& store) {
  const std::string app = "KestSync for OpenText eDOCS";
  // Many rows hold text that an INI file or QSettings treats specially, such as separators,
  // quotes, percent escapes, comma lists and a leading @.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"General", "SourceLibrary", "LONDON"},
      {"KestSync_Session", "Library NEW YORK", "-1"},
      {"KestSync_Session", "Table [OWNER].PD_CLIENTS", "0"},
      {"Settings", "key.with.dots", "value with = and ; and \"quotes\""},
      {"Slash/Section", "back\\slash/key", "C:\\Logs\\kest.log"},
      {"General", "Percent%20", "100%"},
      {"General", "Empty", ""},
      {"General", "List", "a, b,c"},
      {"General", "Blanks", "  padded  "},
      {"General", "Variant", "@Variant(x)"},
      {"[Bracketed] Section", "Key [1]", "[x]"},
  };
  // Saving every row before reading any exposes two names that end up in the same place, as the
  // later would overwrite the earlier.
  for (const auto& c : cases) store.SaveSetting(app, c.section, c.key, c.value);
  for (const auto& c : cases) {
    // No row stores "<default>", so the Empty row passes only if a stored empty string differs
    // from a missing setting.
    EXPECT_EQ(store.GetSetting(app, c.section, c.key, "<default>"), c.value)
        << c.section << "/" << c.key;
  }
  EXPECT_EQ(store.GetSetting(app, "General", "Missing", "fallback"), "fallback");
  // Reading must not create anything either, as the QSettings test later expects a single file.
  EXPECT_EQ(store.GetSetting("Other App", "General", "SourceLibrary", "none"), "none");
  store.DeleteSetting(app, "General", "SourceLibrary");
  store.DeleteSetting(app, "General", "NeverThere");
  EXPECT_EQ(store.GetSetting(app, "General", "SourceLibrary", "gone"), "gone");

  // Application, section and key names match without regard to case, and one value stays one.
  store.SaveSetting(app, "Rightfax", "ExportTable", "MATTER");
  EXPECT_EQ(store.GetSetting("KESTSYNC FOR OPENTEXT EDOCS", "RightFax", "exporttable", ""),
            "MATTER");
  store.SaveSetting(app, "RIGHTFAX", "EXPORTTABLE", "CLIENT");
  EXPECT_EQ(store.GetSetting(app, "Rightfax", "ExportTable", ""), "CLIENT");
  // If the save in capitals had added a second entry, one could survive this delete and show up in
  // the next read.
  store.DeleteSetting(app, "rightfax", "exporttable");
  EXPECT_EQ(store.GetSetting(app, "Rightfax", "ExportTable", "deleted"), "deleted");
  // QSettings takes removing an empty key as removing the whole group, so a neighbour is read
  // afterwards to show that the section survived.
  store.DeleteSetting(app, "General", "");
  EXPECT_EQ(store.GetSetting(app, "General", "Percent%20", ""), "100%");
}

TEST(RegistrySettings, MemoryStoreRoundTrips) {
  MemorySettings store;
  ExpectRoundTrips(store);
}

TEST(RegistrySettings, QSettingsStoreRoundTripsAndPersists) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    QSettingsStore store(dir.path().toStdString());
    ExpectRoundTrips(store);
  }
  QSettingsStore again(dir.path().toStdString());
  EXPECT_EQ(again.GetSetting("KestSync for OpenText eDOCS", "KestSync_Session",
                             "Table [OWNER].PD_CLIENTS", "x"),
            "0");
  // One file per application, whatever the case it is named in.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
            QStringList{"KestSync for OpenText eDOCS.ini"});
}

}  // namespace
}  // namespace kest::platform
