#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace orbly::onboarding {

class CoachController;

// What the Shelf tab reads of the tour (`panelModels.coach`): whether the drop card takes
// the empty shelf's place, its hint, and the card's skip. Main thread only.
class CoachCardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsDropCard READ showsDropCard NOTIFY showsDropCardChanged)
    Q_PROPERTY(QString hint READ hint CONSTANT)
public:
    explicit CoachCardModel(CoachController& coach, QObject* parent = nullptr);

    bool showsDropCard() const;
    QString hint() const;
    // Ends the tour.
    Q_INVOKABLE void skip();

Q_SIGNALS:
    void showsDropCardChanged();

private:
    QPointer<CoachController> coach_;
};

}  // namespace orbly::onboarding
