#pragma once

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace corvalo {

// Shows the picture file at a path, scaled to fit wholly inside the widget with its
// proportions kept and its corners rounded, or a faint placeholder icon when no path is
// set or no file is there. The file is tested at every paint and read again whenever it
// is new or was rewritten (another modification time or size), so a sheet written again
// to the same path is shown afresh.
class SheetView : public QWidget
{
    Q_OBJECT
public:
    explicit SheetView(QWidget *parent = nullptr);

    // Sets the path (a new one forgets the picture read so far) and paints again, which
    // tests the file.
    void setPath(const std::optional<QString> &path);

    // True when the last paint showed a picture read from the file.
    bool showsPicture() const { return m_showsPicture; }
    // The picture as last read from the file; null when none.
    QImage picture() const { return m_image; }

    static constexpr int cornerRadius = 12;
    static constexpr int placeholderSize = 100;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::optional<QString> m_path;
    QDateTime m_modified;
    qint64 m_size = -1;
    QImage m_image;
    QPixmap m_scaled; // m_image scaled for the last target size
    bool m_showsPicture = false;
};

} // namespace corvalo
