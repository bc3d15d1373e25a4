#pragma once

// What the tests' module makes: an object whose code lives in the module.
class TestModuleProbe {
public:
    virtual ~TestModuleProbe() = default;
    virtual int value() const = 0;
};
