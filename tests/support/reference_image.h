#pragma once

#include <QImage>
#include <QString>

namespace orbly::test {

// The share of pixels where two pictures of one size differ by more than `threshold` in
// some channel (0–1).
double differingShare(const QImage& a, const QImage& b, int threshold);

// Reference pictures: a person can look at them; a fresh render must match closely (under
// 0.2 % of its pixels off by more than 24). With the environment variable
// `updateVariable` set, the fresh render is written as the reference instead. Returns
// what is wrong, empty when the render matches (or was written).
QString compareWithReference(const QImage& fresh, const QString& folder, const QString& fileName,
                             const char* updateVariable);

}  // namespace orbly::test
