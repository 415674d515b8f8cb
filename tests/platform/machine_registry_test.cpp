/*
 * Looks up single registry values by one backslash-separated path, first in a fake registry and
 * then in one read from an INI file. The text before the first backslash selects the hive, the
 * text after the last names the value, and the parts between are keys opened in turn. A lookup
 * that fails at any of these steps yields nullopt, so the tests compare optionals.
 */
#include "platform/machine_registry.h"

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kest::platform {
namespace {

using testing::FakeRegistry;

TEST(ReadRegistryValue, WalksTheKeyPathAndReadsTheLastComponent) {
  FakeRegistry reg;
  reg.Set("HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product", "CurrentVersion", "5.3.1");
  reg.Set("HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product", "Product", "not this one");
  reg.Set("HKEY_LOCAL_MACHINE\\A", "A", "value A in key A");
  reg.Set("HKEY_CURRENT_USER\\Software", "Name", "user value");
  // A key that holds a sub-key named like one of its values, and a key found one level too high.
  reg.Set("HKEY_LOCAL_MACHINE\\Software\\Windows", "CurrentVersion", "10.0");
  // Tells whether the walk stops one component before the end: a path ending in
  // Windows\CurrentVersion must give "10.0", and only a further \CurrentVersion may give "inner".
  reg.Set("HKEY_LOCAL_MACHINE\\Software\\Windows\\CurrentVersion", "CurrentVersion", "inner");
  // Catches a walk that skips a key it cannot open: for Software\Other\Product\CurrentVersion,
  // carrying on from Software after Other fails would find "sibling" instead of nullopt.
  reg.Set("HKEY_LOCAL_MACHINE\\Software\\Product", "CurrentVersion", "sibling");

  struct Case {
    const char* path;
    std::optional<std::string> expected;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product\\CurrentVersion", "5.3.1"},
      {"hkey_local_machine\\Software\\Vendor\\Product\\CurrentVersion", "5.3.1"},
      {"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product\\Missing", std::nullopt},
      {"HKEY_LOCAL_MACHINE\\Software\\Other\\Product\\CurrentVersion", std::nullopt},
      {"HKEY_LOCAL_MACHINE\\A\\A", "value A in key A"},
      {"HKEY_LOCAL_MACHINE\\Software\\Windows\\CurrentVersion", "10.0"},
      {"HKEY_LOCAL_MACHINE\\Software\\Windows\\CurrentVersion\\CurrentVersion", "inner"},
      {"HKEY_LOCAL_MACHINE\\Software\\Missing\\Product\\CurrentVersion", std::nullopt},
      {"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product\\", std::nullopt},
      {"HKEY_CURRENT_USER\\Software\\Name", "user value"},
      {"HKEY_USERS\\Software\\Name", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadRegistryValue(reg, c.path), c.expected) << c.path;
  }
}

TEST(ReadRegistryValue, UnknownOrMissingHiveNeverTouchesTheRegistry) {
  FakeRegistry reg;
  reg.Set("HKEY_LOCAL_MACHINE\\Software", "X", "1");
  for (const char* path : {"HKLM\\Software\\X", "NoBackslashAtAll", "", "\\Software\\X"}) {
    EXPECT_EQ(ReadRegistryValue(reg, path), std::nullopt) << path;
  }
  // A nullopt could also come from a search that ran and found nothing, so the counter is what
  // proves that none of the four paths got as far as a key.
  EXPECT_EQ(reg.keys_created, 0);
}

TEST(ReadRegistryValue, HiveCodesMatchTheRegistryClass) {
  EXPECT_EQ(HiveFromName("HKEY_CLASSES_ROOT"), Hive::kClassesRoot);
  // Pinning the numbers makes a reordering of the enumerators fail here, even though the names
  // would still resolve.
  EXPECT_EQ(static_cast<int>(*HiveFromName("HKEY_CURRENT_CONFIG")), 2);
  EXPECT_EQ(static_cast<int>(*HiveFromName("hkey_current_user")), 3);
  EXPECT_EQ(static_cast<int>(*HiveFromName("HKEY_LOCAL_MACHINE")), 4);
  EXPECT_EQ(static_cast<int>(*HiveFromName("HKEY_USERS")), 5);
  EXPECT_EQ(HiveFromName("HKCU"), std::nullopt);
}

TEST(IniRegistry, ReadsWhatWriteValueStoredAndKeepsOtherValues) {
  testing::TempDir dir("kest_ini_registry");
  ASSERT_FALSE(dir.path().empty());
  const std::string file = dir.File("machine-registry.ini");
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\DM\\Client";
  ASSERT_TRUE(IniRegistry::WriteValue(file, key, "Version", "5.3"));
  ASSERT_TRUE(IniRegistry::WriteValue(file, key, "PatchLevel", "1"));
  // SOFTWARE2 begins with SOFTWARE, so the keys must be told apart by their whole names.
  ASSERT_TRUE(IniRegistry::WriteValue(file, "HKEY_LOCAL_MACHINE\\SOFTWARE2", "X", "y"));
  // Writing Version again after the other values must replace "5.3" without losing PatchLevel or
  // the other key.
  ASSERT_TRUE(IniRegistry::WriteValue(file, key, "Version", "5.4"));

  IniRegistry reg(file);
  EXPECT_EQ(ReadRegistryValue(reg, key + "\\Version"), "5.4");
  EXPECT_EQ(ReadRegistryValue(reg, key + "\\PatchLevel"), "1");
  EXPECT_EQ(ReadRegistryValue(reg, "HKEY_LOCAL_MACHINE\\Software\\vendor\\dm\\client\\version"),
            "5.4");
  EXPECT_EQ(ReadRegistryValue(reg, "HKEY_LOCAL_MACHINE\\SOFTWARE2\\X"), "y");
  EXPECT_EQ(ReadRegistryValue(reg, key + "\\Missing"), std::nullopt);

  // A file that does not exist reads like an empty registry.
  IniRegistry missing(dir.File("no-such-file.ini"));
  EXPECT_EQ(ReadRegistryValue(missing, key + "\\Version"), std::nullopt);
}

}  // namespace
}  // namespace kest::platform
