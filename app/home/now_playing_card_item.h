#pragma once

#include "app/home/now_playing_card_model.h"

#include <QPointer>
#include <QQuickItem>

namespace orbly {

// The playing card's item: what assistive technologies see as the card, with its four
// named actions (next and previous track, skip forward and back 10 seconds). Qt Quick
// cannot name custom actions, so the card's accessible interface comes from a factory
// of our own (registerHomeQmlTypes installs it).
class NowPlayingCardItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit NowPlayingCardItem(QQuickItem* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    NowPlayingCardModel* cardModel() const { return model_; }

Q_SIGNALS:
    void modelChanged();

private:
    QPointer<NowPlayingCardModel> model_;
};

// The home tab's QML types (Orbly.Home) and the card's accessibility factory; once.
void registerHomeQmlTypes();

}  // namespace orbly
