#pragma once

#include "core/screens/ytd_screen_state.h"

#include "core/services.h"
#include "core/log_screen_state.h"
#include <QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace corvalo {

class BusyButton;
class ElidedTextLabel;

class YtdScreen : public QWidget
{
    Q_OBJECT
public:
    explicit YtdScreen(Services &services, QWidget *parent = nullptr);

    YtdScreenState *state() const { return m_state; }

    // The accessible name and caption of the number of addresses taken at once.
    inline static const QString concurrencyName = QStringLiteral("ทำพร้อมกัน");

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    QString proxyAsShown() const;
    void showProxy();
    void takeProxy(const QString &text);
    void fitAddressField();

    YtdScreenState *m_state;
    QPlainTextEdit *m_urlEdit;
    QLineEdit *m_proxyEdit;
    QPushButton *m_cookiesButton;
    ElidedTextLabel *m_cookiesLabel;
    QPushButton *m_clearCookiesButton;
    QComboBox *m_qualityBox;
    QComboBox *m_formatBox;
    QSpinBox *m_concurrency;
    QPushButton *m_folderButton;
    ElidedTextLabel *m_folderLabel;
    BusyButton *m_startButton;
};

} // namespace corvalo
