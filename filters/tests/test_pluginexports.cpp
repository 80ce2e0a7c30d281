// The three exports every plug-in has: found by name, the version record and
// the description text; nothing else is visible.

#include "filters/tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// Each is loaded as lib<name>.so from FILTER_PLUGIN_DIR.
const char *const kPlugins[] = {"rasread", "raswrite", "pcdread", "xpmwrite"};

// The exact text every plug-in must return, compared byte for byte.
const char kDescription[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE module-description PUBLIC \"-//Orvane//DTD ComponentDescription 1.0//EN\" "
      "\"module-description.dtd\">\n"
      "<module-description xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
      "    <module-name> XXX </module-name>\n"
      "    <component-description>\n"
      "        <author> automatic generated </author>\n"
      "        <name> XXX </name>\n"
      "        <description> no description yet. </description>\n"
      "        <loader-name> com.orvane.core.loader.SharedLibrary\t</loader-name>\n"
      "        <language> c++\t</language>\n"
      "        <status value=\"under_construction\"/>\n"
      "        <supported-service>\tXXX </supported-service>\n"
      "\t</component-description>\n"
      "</module-description>\n"
      "\n";

// Every plug-in is built and loads: a missing one fails here.
TEST(PluginExportsTest, EveryPluginHasTheSameDescriptionOnEveryCall)
{
    for (const char *name : kPlugins) {
        // Checked first so a plug-in that was not built fails naming its file rather than inside
        // the loader.
        ASSERT_TRUE(std::filesystem::exists(FILTER_PLUGIN_DIR "/lib" + std::string(name) + ".so")) << name;
        test::Plugin plugin(name);
        PDescriptionCall describe = plugin.Library().Description();
        ASSERT_NE(describe, nullptr) << name;
        EXPECT_STREQ(describe(), kDescription) << name;
        // Compares the returned pointers, not the text, so every call must hand back the same
        // storage.
        EXPECT_EQ(describe(), describe()) << name;
        // What the plug-in returns has 14 lines and the empty one after them.
        std::istringstream lines(describe());
        // getline splits at each newline: 14 lines of markup and the empty line before the final
        // newline make 15.
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            ++count;
        EXPECT_EQ(count, 15) << name;
    }
}

TEST(PluginExportsTest, VersionRecordsAreNewEachCallWithTheProductStamps)
{
    // Only these two plug-ins have their version records checked.
    for (const char *name : {"rasread", "raswrite"}) {
        test::Plugin plugin(name);
        PVersionInfoCall version = plugin.Library().Version();
        ASSERT_NE(version, nullptr);
        // Both records are owned and deleted here; they must be distinct objects.
        std::unique_ptr<VersionRecord> first(version());
        std::unique_ptr<VersionRecord> second(version());
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(sizeof(VersionRecord), 71u);
        // The time has the shape HH:MM:SS: 8 characters with colons at 2 and 5.
        EXPECT_EQ(std::strlen(first->time), 8u) << first->time;
        EXPECT_EQ(first->time[2], ':');
        EXPECT_EQ(first->time[5], ':');
        EXPECT_EQ(std::strlen(first->date), 11u) << first->date;
        EXPECT_STREQ(first->update, "641");
        EXPECT_EQ(first->minor, 'z');
        EXPECT_STREQ(first->build, "7663");
        EXPECT_STREQ(first->platform, test::ExpectedPlatformTag().c_str());
        // The record sits at fixed offsets.
        const char *base = reinterpret_cast<const char *>(first.get());
        EXPECT_EQ(std::strcmp(base + 40, "641"), 0);
        EXPECT_EQ(base[45], 'z');
        EXPECT_EQ(std::strcmp(base + 51, test::ExpectedPlatformTag().c_str()), 0);
    }
}

TEST(PluginExportsTest, OnlyTheEntriesAreVisible)
{
    const std::pair<const char *, const char *> entries[]
        = {{"rasread", "GraphicImport"}, {"raswrite", "GraphicExport"}};
    for (const auto &[name, conversion] : entries) {
        // Loaded with RTLD_LOCAL and searched only through this handle, so each lookup sees just
        // this library's exports.
        void *handle = dlopen((std::string(FILTER_PLUGIN_DIR "/lib") + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        EXPECT_NE(dlsym(handle, conversion), nullptr);
        EXPECT_NE(dlsym(handle, "GetVersionInfo"), nullptr);
        EXPECT_NE(dlsym(handle, "component_getDescriptionFunc"), nullptr);
        // The format classes stay inside the library.
        EXPECT_EQ(dlsym(handle, "_ZN9RASReader7ReadRASER8QxStreamR7GraphicPFhPvtES4_"), nullptr);
        EXPECT_EQ(dlsym(handle, "_ZN9RASWriter12ImplCallbackEj"), nullptr);
        // Each handle is closed before the next library is opened.
        dlclose(handle);
    }
}

} // namespace
