#pragma once

#include "corvana/ui/corvana_links.h"

namespace orbly::test {

// Sets the UI kit's links' site for a scope and puts back the one before.
class SiteScope {
public:
    explicit SiteScope(corvana::CorvanaSite site) : before_(corvana::CorvanaLinks::site()) {
        corvana::CorvanaLinks::configure(std::move(site));
    }
    ~SiteScope() { corvana::CorvanaLinks::configure(before_); }
    SiteScope(const SiteScope&) = delete;
    SiteScope& operator=(const SiteScope&) = delete;

private:
    corvana::CorvanaSite before_;
};

}  // namespace orbly::test
