/*
 * Built as a module of its own, it exports a factory whose probe reports its own deletion. The
 * refusal's text is a literal in the module's memory, so it must be copied before the module is
 * unloaded.
 */
#include "platform/modules/module_export.h"
#include "tests/platform/modules/test_module_probe.h"

#include <QString>

namespace {

class Probe final : public TestModuleProbe {
public:
    Probe(int value, bool* deleted) : value_(value), deleted_(deleted) {}
    ~Probe() override { *deleted_ = true; }
    int value() const override { return value_; }

private:
    int value_;
    bool* deleted_;
};

}  // namespace

// A negative value is refused with a reason.
ORBLY_MODULE_EXPORT TestModuleProbe* orbly_test_make_probe(int value, bool* deleted, QString* error) {
    if (value < 0) {
        *error = QStringLiteral("a negative value was refused");
        return nullptr;
    }
    return new Probe(value, deleted);
}
