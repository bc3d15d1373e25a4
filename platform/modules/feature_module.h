#pragma once

#include <QString>

#include <expected>
#include <memory>
#include <type_traits>
#include <utility>

namespace orbly::platform {

// The folder of the app's own modules: the install's library folder ("lib/orbly") beside
// the bin/ folder of the running executable.
QString moduleFolder();

// How long a module stays mapped once opened. Most stay for the process's life: their Qt
// objects, registered types and text literals may outlive the objects they made. A module
// whose objects hand out nothing of their own (plain data, text they allocated) may go when
// its last holder lets go.
enum class ModuleLifetime { process, whileHeld };

// One of the app's own modules (<folder>/<name>.so), opened when a feature first needs the
// system libraries it links, so that a session that never uses the feature never maps
// them. A module of another version of the app is refused. A failed open is tried again
// the next time (the module may have been installed since). Any thread.
class FeatureModule {
public:
    // The module, opened; else a sentence for a person saying why not (missing, broken,
    // from another version), which is also logged.
    static std::expected<std::shared_ptr<FeatureModule>, QString> open(
        const QString& name, const QString& folder = moduleFolder(), ModuleLifetime lifetime = ModuleLifetime::process);
    ~FeatureModule();

    FeatureModule(const FeatureModule&) = delete;
    FeatureModule& operator=(const FeatureModule&) = delete;

    // The function the module exports under that name; null when it has none.
    template <class Function>
    Function* function(const char* symbol) const {
        return reinterpret_cast<Function*>(lookUp(symbol));
    }
    const QString& path() const { return path_; }

private:
    FeatureModule(void* handle, QString path) : handle_(handle), path_(std::move(path)) {}
    void* lookUp(const char* symbol) const;

    void* handle_;
    QString path_;
};

// An object a module made: deleted by the module's own code while the module is open, which
// it holds open until then.
struct ModuleObjectDeleter {
    std::shared_ptr<FeatureModule> module;

    template <class T>
    void operator()(T* object) {
        delete object;
        module.reset();
    }
};
template <class T>
using ModuleObject = std::unique_ptr<T, ModuleObjectDeleter>;

// Opens the module and makes a T with its factory, exported as
// `T* factory(Params..., QString* error)` (null and a reason when it cannot make one). The
// parameter types are named by the caller, as the module declares them.
template <class T, class... Params>
std::expected<ModuleObject<T>, QString> makeModuleObject(const QString& name, const QString& folder,
                                                         ModuleLifetime lifetime, const char* factory,
                                                         std::type_identity_t<Params>... args) {
    auto module = FeatureModule::open(name, folder, lifetime);
    if (!module) {
        return std::unexpected(module.error());
    }
    using Factory = T*(Params..., QString*);
    Factory* make = (*module)->template function<Factory>(factory);
    if (make == nullptr) {
        return std::unexpected((*module)->path() + QStringLiteral(" has no ") + QLatin1String(factory) +
                               QStringLiteral(": reinstall Orbly."));
    }
    QString error;
    T* object = make(std::forward<Params>(args)..., &error);
    if (object == nullptr) {
        // A copy: the reason may be a literal of the module, which goes once it is closed.
        return std::unexpected(error.isEmpty() ? QStringLiteral("unknown failure")
                                               : QString(error.constData(), error.size()));
    }
    return ModuleObject<T>(object, ModuleObjectDeleter{std::move(*module)});
}

}  // namespace orbly::platform
