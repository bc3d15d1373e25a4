#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace orbly {

// A pebble's picture: the shared thumbnailer's image of the file fitted into the item
// (kept in proportion), and the icon of the file's type, stretched, until it arrives.
// The request is 52 × 52 points at the screen's scale in every host. Main thread only.
class PebbleThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    static constexpr double requestPoints = 52;

    explicit PebbleThumbnail(QQuickItem* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);
    bool loaded() const { return !image_.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void pathChanged();
    void loadedChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void request();

    QString path_;
    QImage image_;
    QImage icon_;
    // A later path's request replaces an earlier one's answer.
    int generation_ = 0;
};

}  // namespace orbly
