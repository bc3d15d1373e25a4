#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "tests/support/qml_test_helper.h"

#include <QDir>
#include <QQmlComponent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvana {
namespace {

TEST(SoftGlassCatalog, RendersBothSchemes) {
    orbly::test::QmlFixture fixture;
    prepareEngine(fixture.engine());
    QQmlComponent component(&fixture.engine(), QUrl(QStringLiteral("qrc:/Corvana/UI/SoftGlassCatalog.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    const QString out = qEnvironmentVariable("CORVANA_SMOKE_OUT", QDir::tempPath());
    CorvanaSnapshot::renderLightAndDark(component, {}, QStringLiteral("catalog"), out, {}, 640, 760);
    EXPECT_TRUE(QFile::exists(out + "/catalog-light.png"));
}

}  // namespace
}  // namespace corvana
