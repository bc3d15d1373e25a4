#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace orbly {

// A thin progress ring: a faint full circle and an arc from twelve o'clock, clockwise,
// over the drawn fraction (0.001...1, a NaN a full ring).
class ActivityRingItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
public:
    explicit ActivityRingItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    double progress() const { return progress_; }
    void setProgress(double value);
    QColor tint() const { return tint_; }
    void setTint(const QColor& value);
    QColor trackColor() const { return track_; }
    void setTrackColor(const QColor& value);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double value);

Q_SIGNALS:
    void changed();

private:
    double progress_ = 0.001;
    QColor tint_;
    QColor track_;
    double lineWidth_ = 2.2;
};

// A file's icon from the desktop's icon theme by its content type, a generic one when
// the theme has none.
class FileIconItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY pathChanged)
public:
    explicit FileIconItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString path() const { return path_; }
    void setPath(const QString& value);
    QString iconName() const { return iconName_; }

Q_SIGNALS:
    void pathChanged();

private:
    QString path_;
    QString iconName_;
};

// An image filling its frame (aspect fill, cropped to the middle), clipped to a rounded
// rectangle. A null image draws nothing.
class ArtworkImageItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY changed)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
public:
    explicit ArtworkImageItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QImage image() const { return image_; }
    void setImage(const QImage& value);
    bool hasImage() const { return !image_.isNull(); }
    double radius() const { return radius_; }
    void setRadius(double value);

    // The part of an image of `imageSize` that fills `frame` without distortion.
    static QRectF cropFor(QSizeF imageSize, QSizeF frame);

Q_SIGNALS:
    void changed();

private:
    QImage image_;
    double radius_ = 0;
};

}  // namespace orbly
