/*
 * Loads small shared libraries built for the tests and checks how long they stay in the process
 * and what is said when one cannot be used. makeProbe() asks a module's factory for an object, and
 * mapped() then looks in the process's own memory map to see whether the library is there. The
 * tests share one process, so a module left open by one of them would show up in the next.
 */
#include "platform/modules/feature_module.h"

#include "tests/platform/modules/test_module_probe.h"
#include "tests/support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

const QString testModules = QStringLiteral(ORBLY_TEST_MODULES);

// The name is searched as plain bytes, so callers pass the leading slash and the ending:
// "/orbly-test-module.so" does not match the path of orbly-test-process-module.so. A map that
// cannot be opened also gives false.
bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// The factory is found by its name at run time, so the compiler cannot compare signatures: the int
// and bool* given to the template must match the parameters the module's function declares.
std::expected<ModuleObject<TestModuleProbe>, QString> makeProbe(const QString& name, const QString& folder,
                                                                const char* factory, int value, bool* deleted,
                                                                ModuleLifetime lifetime = ModuleLifetime::whileHeld) {
    return makeModuleObject<TestModuleProbe, int, bool*>(name, folder, lifetime, factory, value, deleted);
}

// The object is deleted by the module's code; a module that may go leaves the process with
// its last object.
TEST(FeatureModule, ObjectHoldsItsModuleOpenUntilItIsDeleted) {
    // Declared before the probe and so destroyed after it, because the probe's destructor writes
    // through this pointer.
    bool deleted = false;
    auto probe = makeProbe(QStringLiteral("orbly-test-module"), testModules, "orbly_test_make_probe", 7, &deleted);
    ASSERT_TRUE(probe) << probe.error().toStdString();
    EXPECT_EQ((*probe)->value(), 7);
    EXPECT_TRUE(mapped("/orbly-test-module.so"));

    // A second object shares the module; it stays until both are gone.
    bool secondDeleted = false;
    auto second = makeProbe(QStringLiteral("orbly-test-module"), testModules, "orbly_test_make_probe", 8, &secondDeleted);
    ASSERT_TRUE(second);
    probe->reset();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(mapped("/orbly-test-module.so"));
    second->reset();
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(mapped("/orbly-test-module.so"));
}

// Most modules stay once opened: what their objects handed out may point into them.
TEST(FeatureModule, ModuleOfTheProcessStaysAfterItsObjects) {
    bool deleted = false;
    // A module of its own, because it stays mapped for the rest of the process and would break the
    // checks that orbly-test-module is gone.
    auto probe = makeProbe(QStringLiteral("orbly-test-process-module"), testModules, "orbly_test_make_probe", 3,
                           &deleted, ModuleLifetime::process);
    ASSERT_TRUE(probe) << probe.error().toStdString();
    probe->reset();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(mapped("/orbly-test-process-module.so"));
}

TEST(FeatureModule, RefusalsSayWhy) {
    orbly::testing::TempDir scratch;
    const QString broken = QString::fromStdString(scratch.path().string());
    {
        // The inner block closes the file, so its text is on disk before the loader reads it. It
        // bears the real module's name, and only the folder tells the two apart.
        QFile notALibrary(broken + QStringLiteral("/orbly-test-module.so"));
        ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
        notALibrary.write("not a shared object\n");
    }
    const struct {
        const char* name;
        QString module;
        QString folder;
        const char* factory;
        int value;
        QStringList said;
    } cases[] = {
        {"missing", QStringLiteral("orbly-no-such-module"), testModules, "orbly_test_make_probe", 1,
         {QStringLiteral("orbly-no-such-module is missing"), QStringLiteral("reinstall Orbly")}},
        {"not a library", QStringLiteral("orbly-test-module"), broken, "orbly_test_make_probe", 1,
         {QStringLiteral("could not be loaded"), QStringLiteral("reinstall Orbly")}},
        {"another version", QStringLiteral("orbly-test-old-module"), testModules, "orbly_test_make_probe", 1,
         {QStringLiteral("another version of Orbly")}},
        {"no such factory", QStringLiteral("orbly-test-module"), testModules, "orbly_test_make_nothing", 1,
         {QStringLiteral("has no orbly_test_make_nothing")}},
        // The module's literal reason is read after the module has gone.
        {"the factory refuses", QStringLiteral("orbly-test-module"), testModules, "orbly_test_make_probe", -1,
         {QStringLiteral("a negative value was refused")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool deleted = false;
        const auto probe = makeProbe(c.module, c.folder, c.factory, c.value, &deleted);
        ASSERT_FALSE(probe);
        for (const QString& part : c.said) {
            EXPECT_TRUE(probe.error().contains(part)) << probe.error().toStdString();
        }
        // Checked after each case, though only one case opens this module: being refused for its
        // version must also close it.
        EXPECT_FALSE(mapped("/orbly-test-old-module.so")) << "a refused module stayed open";
    }
    // The cases with a missing factory and a refused value did load this module, so both failures
    // have to let it go again.
    EXPECT_FALSE(mapped("/orbly-test-module.so"));
}

}  // namespace
}  // namespace orbly::platform
