#include "platform/modules/feature_module.h"

#include "kit/foundation/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace orbly::platform {

QString moduleFolder() {
    // /proc/self/exe rather than the application object, which modules opened before it
    // exists (tests, helpers) or off the main thread must not need.
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QDir::cleanPath(QFileInfo(executable).path() + QLatin1Char('/') +
                           QStringLiteral(ORBLY_MODULE_RELATIVE_DIR));
}

std::expected<std::shared_ptr<FeatureModule>, QString> FeatureModule::open(const QString& name, const QString& folder,
                                                                           ModuleLifetime lifetime) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".so"));
    auto refuse = [&](QString reason) {
        qCWarning(lcPlatform).noquote() << "module" << name << "not opened:" << reason;
        return std::unexpected(std::move(reason));
    };
    if (!QFileInfo::exists(path)) {
        return refuse(QStringLiteral("Orbly's module %1 is missing (%2 not found): reinstall Orbly.").arg(name, path));
    }
    // Its own symbols stay its own; everything is bound now, so a broken module fails here
    // rather than in the middle of a feature.
    const int stays = lifetime == ModuleLifetime::process ? RTLD_NODELETE : 0;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | stays);
    if (handle == nullptr) {
        const char* error = dlerror();
        return refuse(QStringLiteral("Orbly's module %1 could not be loaded (%2): reinstall Orbly.")
                          .arg(name, QString::fromLocal8Bit(error != nullptr ? error : "unknown error")));
    }
    std::shared_ptr<FeatureModule> module(new FeatureModule(handle, path));
    using Version = const char*();
    Version* version = module->function<Version>("orbly_module_version");
    if (version == nullptr || QLatin1String(version()) != QLatin1String(ORBLY_VERSION)) {
        return refuse(QStringLiteral("Orbly's module %1 belongs to another version of Orbly (%2): reinstall Orbly.")
                          .arg(name, path));
    }
    return module;
}

FeatureModule::~FeatureModule() { dlclose(handle_); }

void* FeatureModule::lookUp(const char* symbol) const { return dlsym(handle_, symbol); }

}  // namespace orbly::platform
