#pragma once

#include "corvana/ui/corvana_links.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace orbly::AppLinks {

// The info table's entry with the build's website (`-DORBLY_WEBSITE=https://…`).
inline constexpr char kWebsiteEntry[] = "CorvanaWebsite";

// The folder of the documentation installed with the app, share/doc/orbly beside the
// app's bin folder (the build tree links the checkout's README, docs and LICENSE there).
QString documentationFolder();

// The website the info table names, when it is an https URL with a host.
std::optional<QUrl> website(const QVariantMap& info);

// The links' site: the build's website, else the installed README (Documentation) and
// picture gallery (Guides) in `folder`, each where the file exists.
corvana::CorvanaSite site(const QVariantMap& info, const QString& folder);

// The licence text: the installed LICENSE in `folder`, else Debian's copy of the GPL v3;
// empty when neither exists.
QUrl licenseURL(const QString& folder);

// Configures the UI kit's links from the build's info table and the installed documentation.
void configure(const QVariantMap& info);

}  // namespace orbly::AppLinks
