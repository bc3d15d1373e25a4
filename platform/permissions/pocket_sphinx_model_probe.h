#pragma once

#include "platform/permissions/permission_probes.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orbly::platform {

// The folder of the PocketSphinx US English model as Debian's pocketsphinx-en-us lays it
// out: "pocketsphinx/model/en-us" under a data folder, holding the acoustic model
// ("en-us/mdef" among its files), the language model "en-us.lm.bin" and the dictionary
// "cmudict-en-us.dict". The first data folder with all three wins; nothing when none has.
std::optional<QString> pocketSphinxEnglishModel(const QStringList& dataFolders);

// The speech model is installed when a data folder has it: the XDG data folders by
// default ($XDG_DATA_HOME, then $XDG_DATA_DIRS, /usr/share among them).
class PocketSphinxModelProbe final : public SpeechRecognitionProbe {
public:
    PocketSphinxModelProbe() = default;
    explicit PocketSphinxModelProbe(QStringList dataFolders) : dataFolders_(std::move(dataFolders)) {}
    bool modelInstalled() override;

private:
    std::optional<QStringList> dataFolders_;
};

}  // namespace orbly::platform
