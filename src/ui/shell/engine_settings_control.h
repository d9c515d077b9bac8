#pragma once

#include <QList>
#include "ui/shell/rail_foot_button.h"

class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace corvalo {

struct Services;
class EngineSettingsState;

// The control at the foot of the rail that opens the panel of the engine the tools run
// on: its accessible name is "เครื่องที่รันเครื่องมือ: " and the engine chosen. The panel
// offers the engines ("เลือกเครื่อง": "เครื่องนี้" and the client's contexts), adds one by
// its address, and for another machine's engine edits its remote path mappings
// ("โฟลเดอร์บนเครื่องนี้", "โฟลเดอร์บนเครื่องนั้น", "เพิ่ม"), each with its check
// ("ตรวจสอบ") and its answer as a label of its own.
class EngineSettingsControl : public RailFootButton
{
    Q_OBJECT
public:
    inline static const QString name = QStringLiteral("เครื่องที่รันเครื่องมือ");

    explicit EngineSettingsControl(Services &services, QWidget *parent = nullptr);

    EngineSettingsState *state() const { return m_state; }
    QDialog *panel() const { return m_panel; }

private:
    void open();
    void fitPanel();
    void redraw();
    void showMappings();
    QWidget *makeMappingSection();
    QWidget *makeEngineSection();

    EngineSettingsState *m_state;
    QDialog *m_panel;
    QScrollArea *m_page; // all of the panel but its closing row
    QComboBox *m_engines;
    QPushButton *m_reload;
    QLabel *m_hint;
    QWidget *m_mappingSection;
    QGridLayout *m_mappingRows;
    QLabel *m_noMappings;
    struct MappingRow
    {
        QLabel *folders;
        QPushButton *check;
        QPushButton *remove;
        QLabel *answer;
    };
    QList<MappingRow> m_rows;
    QLineEdit *m_local;
    QLineEdit *m_remote;
    QPushButton *m_add;
    QLineEdit *m_address;
    QLineEdit *m_engineName;
    QLineEdit *m_tls;
    QPushButton *m_addEngine;
    QLabel *m_status;
};

} // namespace corvalo
