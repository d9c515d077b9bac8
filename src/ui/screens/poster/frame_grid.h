#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvalo {

// Decoded stills, reduced for the grid, kept per path and modification time so that a
// redraw does not decode every file again, while a still rewritten under the same name
// is read afresh.
class FrameThumbnails
{
public:
    static constexpr int shortSide = 360; // pixels of the reduced still's shorter side

    QImage thumbnail(const QString &path);

private:
    struct Entry
    {
        QDateTime modified;
        qint64 size = -1;
        QImage image;
    };
    QHash<QString, Entry> m_entries;
};

// One still of the grid: scaled to cover the square cell; the chosen one sits inside a
// blue-accent border, 3 units wide with corners of radius 4.
class FrameCell : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int borderWidth = 3;
    static constexpr int borderRadius = 4;

    FrameCell(QString path, FrameThumbnails &thumbnails, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    // The dashed focus ring shows only while focus came from the keyboard.
    bool showsFocusRing() const { return m_focusRing && hasFocus(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_path;
    FrameThumbnails &m_thumbnails;
    bool m_chosen = false;
    bool m_focusRing = false;
};

// The stills in rows of four square cells, 4 units apart, left to right and top to
// bottom; as tall as its rows need, for a scroll area to hold.
class FrameGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columns = 4;
    static constexpr int spacing = 4;

    explicit FrameGrid(QWidget *parent = nullptr);

    // Makes the cells anew only when the paths differ from the shown ones.
    void setFrames(const QStringList &paths, const std::optional<QString> &chosen);
    QList<FrameCell *> cells() const { return m_cells; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void frameClicked(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int cellSize(int width) const;
    void placeCells();

    QStringList m_paths;
    QList<FrameCell *> m_cells;
    FrameThumbnails m_thumbnails;
};

} // namespace corvalo
