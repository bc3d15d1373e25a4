#pragma once

// Pictures of text for the text-recognition tests, drawn by ImageMagick's convert.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>

namespace orbly::testing {

// A white picture with each line drawn in DejaVu Sans, one under the other.
inline std::filesystem::path textPicture(const std::filesystem::path& path, const QStringList& lines) {
    std::filesystem::create_directories(path.parent_path());
    QStringList arguments{QStringLiteral("-size"), QStringLiteral("900x%1").arg(80 + 80 * lines.size()),
                          QStringLiteral("xc:white"), QStringLiteral("-font"), QStringLiteral("DejaVu-Sans"),
                          QStringLiteral("-pointsize"), QStringLiteral("40"), QStringLiteral("-fill"),
                          QStringLiteral("black")};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        arguments << QStringLiteral("-annotate") << QStringLiteral("+40+%1").arg(80 + 80 * i) << lines[i];
    }
    arguments << QString::fromStdString(path.string());
    QProcess process;
    process.start(QStringLiteral("convert"), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return path;
}

}  // namespace orbly::testing
