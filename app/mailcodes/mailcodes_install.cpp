#include "app/mailcodes/mailcodes_install.h"

#include "app/mailcodes/mail_code_center.h"
#include "app/shell/feature_context.h"

namespace orbly::mailcodes {

void install(FeatureContext& context) {
    // Without a shield no overlay panels hang under the notch.
    if (!context.shield) {
        return;
    }
    context.mailCodesCompanion = [&context](NotchViewModel& model) {
        return makeMailCodeCenter(context.platform, model, *context.shield, context.engine);
    };
}

}  // namespace orbly::mailcodes
