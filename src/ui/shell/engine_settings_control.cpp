/*
 * Builds a dialog over a state object and keeps the two in step: edits and clicks go to the state,
 * and its changed signal runs redraw, which writes the state's values back to the widgets. The
 * sections have to be built before the signals are connected, because building them creates the
 * fields that are connected. Writing back must not count as user input, so texts are compared
 * first and the engine list is disabled while it is refilled. Opening the panel sizes it, shows it
 * and then asks the state for the engines.
 */
#include "ui/shell/engine_settings_control.h"

#include "core/screens/engine_settings_state.h"
#include "core/services.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/view_pieces.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace corvalo {

namespace {

// A field whose text the state keeps: every change of it, typed or set by assistive
// technology, is handed over.
QLineEdit *stateField(const QString &objectName, const QString &caption, const QString &placeholder, QWidget *parent)
{
    // Only builds the field. The constructor connects textChanged, which, unlike textEdited, is
    // also emitted when the text is set by code or by the clear button.
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(caption);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    return field;
}

// Writes only a differing text, because setText moves the cursor to the end and drops the undo
// history. A user typing in the middle of a path keeps the cursor there when a redraw finds the
// same text in the state.
void showText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

// The buddy links the label to its field for assistive technology; the label does not own it.
QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The visible text doubles as the accessible name, so a caller that uses one text for two buttons
// has to set a more precise name afterwards.
QPushButton *button(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(objectName);
    made->setAccessibleName(text);
    pieces::makeClickable(made);
    return made;
}

} // namespace

// The state and the panel are children of the control and are deleted with it. The other widget
// pointers stay unset until the body below assigns them, so nothing may redraw before that.
EngineSettingsControl::EngineSettingsControl(Services &services, QWidget *parent)
    : RailFootButton(QStringLiteral("engineSettingsButton"), QStringLiteral("server"), parent)
    , m_state(new EngineSettingsState(services, this))
    , m_panel(new QDialog(this))
{
    m_panel->setObjectName(QStringLiteral("engineSettingsPanel"));
    m_panel->setWindowTitle(name);
    m_panel->setAccessibleName(name);
    m_panel->setMinimumWidth(640);
    // Everything but the closing row scrolls, so that the panel fits a small screen
    // whatever its mappings and answers take.
    auto *outer = new QVBoxLayout(m_panel);
    // Has no parent until setWidget gives it to the scroll area, which then owns it. Widgets
    // created below with m_panel as parent move to this page when their layout joins the page's
    // layout.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("enginePanelPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The engine: "เครื่องนี้" or a context, listed again on request.
    auto *choice = new QHBoxLayout;
    m_engines = new QComboBox(m_panel);
    m_engines->setObjectName(QStringLiteral("engineChoice"));
    m_engines->setAccessibleName(QStringLiteral("เลือกเครื่อง"));
    m_engines->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    choice->addWidget(caption(QStringLiteral("เลือกเครื่อง"), m_engines, m_panel));
    choice->addWidget(m_engines, 1);
    m_reload = button(QStringLiteral("โหลดรายชื่อเครื่องใหม่"), QStringLiteral("engineReload"), m_panel);
    m_reload->setIcon(icons::icon(QStringLiteral("refresh"), theme::onSurface()));
    choice->addWidget(m_reload);
    layout->addLayout(choice);
    m_hint = pieces::statusLabel(QStringLiteral("engineHint"), m_panel);
    pieces::dim(m_hint);
    layout->addWidget(m_hint);

    m_mappingSection = makeMappingSection();
    layout->addWidget(m_mappingSection, 1);
    layout->addWidget(makeEngineSection());

    m_status = pieces::statusLabel(QStringLiteral("engineStatus"), m_panel);
    layout->addWidget(m_status);
    // Takes the spare height at the bottom, so that the rows stay together at the top when the
    // mapping section, which has a stretch of its own, is hidden.
    layout->addStretch(1);
    m_page = new QScrollArea(m_panel);
    m_page->setObjectName(QStringLiteral("enginePanelScroll"));
    m_page->setWidget(page);
    // The page follows the width of the viewport, which lets its long labels wrap; the horizontal
    // scroll bar is switched off below.
    m_page->setWidgetResizable(true);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_page, 1);
    auto *closing = new QHBoxLayout;
    closing->addStretch(1);
    auto *close = button(QStringLiteral("ปิด"), QStringLiteral("engineClose"), m_panel);
    closing->addWidget(close);
    outer->addLayout(closing);

    connect(this, &QToolButton::clicked, this, &EngineSettingsControl::open);
    // The panel is hidden, not destroyed, so typed texts and mapping rows are still there when it
    // opens again.
    connect(close, &QPushButton::clicked, m_panel, &QDialog::hide);
    // With the state as context object, the connection ends when the state is destroyed, and the
    // lambda cannot run on a dead pointer.
    connect(m_reload, &QPushButton::clicked, m_state, [state = m_state] { state->_loadEngines(); });
    // A choice by mouse, keyboard or assistive technology: every change of the item.
    connect(m_engines, &QComboBox::currentTextChanged, m_state, [this](const QString &text) {
        // An empty text means that no item is current, as after clear(). A disabled list means
        // that redraw is filling it or that a listing is under way; neither is a choice by the
        // user.
        if (!text.isEmpty() && m_engines->isEnabled())
            m_state->_selectEngine(text);
    });
    // Each change is copied at once, so the state already holds the texts when a button calls an
    // action, and the actions take no arguments.
    connect(m_local, &QLineEdit::textChanged, m_state,
            [state = m_state](const QString &text) { state->_localFolder = text; });
    connect(m_remote, &QLineEdit::textChanged, m_state,
            [state = m_state](const QString &text) { state->_remoteFolder = text; });
    connect(m_address, &QLineEdit::textChanged, m_state,
            [state = m_state](const QString &text) { state->_address = text; });
    connect(m_engineName, &QLineEdit::textChanged, m_state,
            [state = m_state](const QString &text) { state->_engineName = text; });
    connect(m_tls, &QLineEdit::textChanged, m_state,
            [state = m_state](const QString &text) { state->_tlsFolder = text; });
    connect(m_add, &QPushButton::clicked, m_state, [state = m_state] { state->_addMapping(); });
    connect(m_remote, &QLineEdit::returnPressed, m_add, &QPushButton::click);
    connect(m_addEngine, &QPushButton::clicked, m_state, [state = m_state] { state->_addEngine(); });
    // Going through click() keeps the button's disabled state in force: while the state is adding
    // an engine, this click does nothing.
    connect(m_address, &QLineEdit::returnPressed, m_addEngine, &QPushButton::click);
    connect(m_state, &ScreenState::changed, this, &EngineSettingsControl::redraw);
    // No changed signal has arrived yet, so the first contents are drawn by hand, once every
    // widget that redraw touches exists.
    redraw();
}

// Besides returning the section, sets the row grid, the empty notice and the fields that the
// constructor and showMappings use later. Redraw shows the section only for a remote engine.
QWidget *EngineSettingsControl::makeMappingSection()
{
    auto *section = new QGroupBox(QStringLiteral("การจับคู่โฟลเดอร์"), m_panel);
    section->setObjectName(QStringLiteral("engineMappings"));
    auto *layout = new QVBoxLayout(section);
    auto *explained = new QLabel(QStringLiteral("โฟลเดอร์ที่เครื่องนี้เห็น กับที่เดียวกันตามที่เครื่องนั้นเห็น "
                                                "(เช่น /mnt/nas/videos บนเครื่องนี้ คือ /volume1/videos บนเครื่องนั้น): "
                                                "ไฟล์ของงานต้องอยู่ในโฟลเดอร์ที่จับคู่ไว้"),
                                 section);
    explained->setWordWrap(true);
    pieces::dim(explained);
    layout->addWidget(explained);

    // The mappings, one row each (the panel's page scrolls when they are many).
    auto *rows = new QWidget(section);
    rows->setObjectName(QStringLiteral("engineMappingList"));
    rows->setAccessibleName(QStringLiteral("โฟลเดอร์ที่จับคู่ไว้"));
    m_mappingRows = new QGridLayout(rows);
    m_mappingRows->setContentsMargins(0, 0, 0, 0);
    // The folder text takes the free width, and the two button columns keep their natural size.
    m_mappingRows->setColumnStretch(0, 1);
    m_noMappings = new QLabel(QStringLiteral("ยังไม่ได้จับคู่โฟลเดอร์"), rows);
    m_noMappings->setObjectName(QStringLiteral("engineNoMappings"));
    pieces::dim(m_noMappings);
    // Grid row 0 belongs to this notice, so the mappings start at row 1. showMappings also finds
    // the rows' parent widget through this label.
    m_mappingRows->addWidget(m_noMappings, 0, 0, 1, 3);
    layout->addWidget(rows);

    // A new mapping.
    auto *form = new QGridLayout;
    m_local = stateField(QStringLiteral("engineLocalFolder"), QStringLiteral("โฟลเดอร์บนเครื่องนี้"),
                         QStringLiteral("/mnt/nas/videos"), section);
    m_remote = stateField(QStringLiteral("engineRemoteFolder"), QStringLiteral("โฟลเดอร์บนเครื่องนั้น"),
                          QStringLiteral("/volume1/videos"), section);
    auto *pick = button(QStringLiteral("เลือกโฟลเดอร์"), QStringLiteral("engineLocalPick"), section);
    // The TLS picker bears the same caption, so each of the two gets a name that tells a screen
    // reader which folder it picks.
    pick->setAccessibleName(QStringLiteral("เลือกโฟลเดอร์บนเครื่องนี้"));
    pick->setIcon(icons::icon(QStringLiteral("folder_open"), theme::onSurface()));
    m_add = button(QStringLiteral("เพิ่ม"), QStringLiteral("engineAddMapping"), section);
    form->addWidget(caption(QStringLiteral("โฟลเดอร์บนเครื่องนี้"), m_local, section), 0, 0);
    form->addWidget(m_local, 0, 1);
    form->addWidget(pick, 0, 2);
    form->addWidget(caption(QStringLiteral("โฟลเดอร์บนเครื่องนั้น"), m_remote, section), 1, 0);
    form->addWidget(m_remote, 1, 1);
    form->addWidget(m_add, 1, 2);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);
    // Connected here because the button is kept in no member. A folder that the state takes over
    // reaches the field through showText at the next redraw.
    connect(pick, &QPushButton::clicked, m_state, [this] { m_state->_pickLocalFolder(); });
    return section;
}

// Sets the fields and the button that the constructor connects afterwards. Unlike the mapping
// section, this one is not hidden by redraw, so an engine can be added whichever one is chosen.
QWidget *EngineSettingsControl::makeEngineSection()
{
    auto *section = new QGroupBox(QStringLiteral("เพิ่มเครื่อง"), m_panel);
    section->setObjectName(QStringLiteral("engineAdd"));
    auto *form = new QGridLayout(section);
    m_address = stateField(QStringLiteral("engineAddress"), QStringLiteral("ที่อยู่เครื่อง"),
                           QStringLiteral("ssh://ผู้ใช้@nas.local หรือ tcp://server:2376"), section);
    m_engineName = stateField(QStringLiteral("engineName"), QStringLiteral("ชื่อเครื่อง (ไม่บังคับ)"),
                              QStringLiteral("ตั้งจากชื่อเครื่องในที่อยู่"), section);
    m_tls = stateField(QStringLiteral("engineTlsFolder"), QStringLiteral("โฟลเดอร์ไฟล์ TLS (สำหรับ tcp://)"),
                       QStringLiteral("โฟลเดอร์ที่มี ca.pem, cert.pem และ key.pem"), section);
    auto *pickTls = button(QStringLiteral("เลือกโฟลเดอร์"), QStringLiteral("engineTlsPick"), section);
    pickTls->setAccessibleName(QStringLiteral("เลือกโฟลเดอร์ไฟล์ TLS"));
    pickTls->setIcon(icons::icon(QStringLiteral("folder_open"), theme::onSurface()));
    m_addEngine = button(QStringLiteral("เพิ่มเครื่อง"), QStringLiteral("engineAddEngine"), section);
    form->addWidget(caption(QStringLiteral("ที่อยู่เครื่อง"), m_address, section), 0, 0);
    form->addWidget(m_address, 0, 1);
    form->addWidget(m_addEngine, 0, 2);
    form->addWidget(caption(QStringLiteral("ชื่อเครื่อง (ไม่บังคับ)"), m_engineName, section), 1, 0);
    form->addWidget(m_engineName, 1, 1);
    form->addWidget(caption(QStringLiteral("โฟลเดอร์ไฟล์ TLS (สำหรับ tcp://)"), m_tls, section), 2, 0);
    form->addWidget(m_tls, 2, 1);
    form->addWidget(pickTls, 2, 2);
    form->setColumnStretch(1, 1);
    auto *explained = new QLabel(QStringLiteral("เพิ่มเป็น Docker context ด้วย: คำสั่ง docker ในเทอร์มินัลก็เห็นเครื่องนี้ "
                                                "ssh:// ใช้กุญแจ SSH ของเครื่องนี้ (ลอง ssh ผู้ใช้@เครื่อง ในเทอร์มินัลก่อนหนึ่งครั้ง)"),
                                 section);
    explained->setWordWrap(true);
    pieces::dim(explained);
    form->addWidget(explained, 3, 0, 1, 3);
    connect(pickTls, &QPushButton::clicked, m_state, [this] { m_state->_pickTlsFolder(); });
    return section;
}

// Grows the panel to the height its page wants and never shrinks it, so a size the user enlarged
// is kept. The limit is nine tenths of the screen's available height. With a wanted height of 772,
// an available height of 800 and a panel of 500, the limit is 720 and the panel becomes 720 high;
// the rest scrolls.
void EngineSettingsControl::fitPanel()
{
    QWidget *page = m_page->widget();
    // Rows or labels may just have been shown, hidden or rewritten; the layout is brought up to
    // date now, so that the size hint below counts them.
    page->layout()->activate();
    // The outer layout has two items, the scroll area and the closing row, hence both margins but
    // a single spacing.
    const int chrome = m_panel->layout()->contentsMargins().top() + m_panel->layout()->contentsMargins().bottom()
                       + m_panel->layout()->spacing() + 48; // the closing row
    int wanted = page->sizeHint().height() + chrome;
    if (const QScreen *screen = m_panel->screen())
        wanted = std::min(wanted, screen->availableGeometry().height() * 9 / 10);
    if (wanted > m_panel->height())
        m_panel->resize(m_panel->width(), wanted);
}

void EngineSettingsControl::open()
{
    // Redraw skips the fitting while the panel is hidden, so it is done here before showing.
    // Raising and activating matter when the panel is already open behind another window.
    fitPanel();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    // The contexts are asked when the panel opens, never at start.
    m_state->_loadEngines();
}

void EngineSettingsControl::redraw()
{
    const EngineSettingsState &state = *m_state;
    // An empty selection stands for this computer, which is looked up in the list under its own
    // label.
    const QString chosen = state._selectedEngine.isEmpty() ? EngineSettingsState::thisComputer : state._selectedEngine;
    // Up to 14 characters are shown whole; a longer name is cut to 13 and an ellipsis, again 14.
    // "production-docker" becomes "production-do…", while the accessible name and the tooltip keep
    // it in full.
    setText(QStringLiteral("เครื่องที่รัน\n") + (chosen.size() > 14 ? chosen.left(13) + u'…' : chosen));
    setAccessibleName(name + QStringLiteral(": ") + chosen);
    setToolTip(name + QStringLiteral(": ") + chosen);

    // The list without handing each item set here to the state as a choice.
    m_engines->setEnabled(false);
    QStringList items;
    for (int i = 0; i < m_engines->count(); ++i)
        items.append(m_engines->itemText(i));
    // Refilled only when the engines differ, so an unrelated change leaves the list alone. After
    // clear(), addItems makes the first item current and emits its text, which would select that
    // engine if the list were enabled.
    if (items != state._engines) {
        m_engines->clear();
        m_engines->addItems(state._engines);
    }
    // If the chosen engine is not in the list, indexOf gives -1 and the list shows no item, while
    // the button above still names the engine.
    m_engines->setCurrentIndex(int(state._engines.indexOf(chosen)));
    // Must come after the index is set: enabled any earlier, the list would pass that index on as
    // the user's choice.
    m_engines->setEnabled(!state._isListing);
    m_reload->setEnabled(!state._isListing);

    const bool remote = state._isRemote;
    // Three cases: a named engine on this computer, a remote engine, and no selection, which is
    // this computer's own Docker. Only the remote one asks for mapped folders.
    m_hint->setText(
        !remote && !state._selectedEngine.isEmpty()
            ? QStringLiteral("เครื่องมือรันบน \"%1\" ซึ่งอยู่บนเครื่องนี้ และใช้โฟลเดอร์ตามที่เครื่องนี้เห็น").arg(state._selectedEngine)
        : remote ? QStringLiteral("เครื่องมือรันบนเครื่อง \"%1\": ไฟล์ของงานต้องอยู่ในโฟลเดอร์ที่จับคู่ไว้ด้านล่าง "
                                  "งานที่ไฟล์อยู่นอกโฟลเดอร์เหล่านี้จะไม่เริ่ม")
                       .arg(state._selectedEngine)
                 : QStringLiteral("เครื่องมือรันบน Docker ของเครื่องนี้ และใช้โฟลเดอร์ตามที่เครื่องนี้เห็น"));
    m_mappingSection->setVisible(remote);
    // Runs even while the section is hidden, so the rows are already right when a remote engine
    // makes it appear.
    showMappings();
    showText(m_local, state._localFolder);
    showText(m_remote, state._remoteFolder);
    showText(m_address, state._address);
    showText(m_engineName, state._engineName);
    showText(m_tls, state._tlsFolder);
    m_addEngine->setEnabled(!state._isAdding);
    m_status->setText(state._statusMessage);
    // An empty message hides the label, so it takes no room in the page.
    m_status->setVisible(!state._statusMessage.isEmpty());
    // A section or an answer that appeared takes room: the panel grows to show its whole
    // page as far as the screen lets it, and the page scrolls beyond that.
    if (m_panel->isVisible())
        fitPanel();
}

// A row for each mapping: its folders, its check and its removal, and the check's
// answer as a label of its own that a screen reader reads by its text.
void EngineSettingsControl::showMappings()
{
    // Rows are matched to mappings by position and reused. If the first of three mappings goes,
    // the last row is deleted and the two left are rewritten with the second and third mappings.
    const EngineSettingsState &state = *m_state;
    QWidget *rows = m_noMappings->parentWidget();
    while (m_rows.size() > state._mappings.size()) {
        const MappingRow row = m_rows.takeLast();
        // Deleting a widget also takes it out of the grid.
        delete row.folders;
        delete row.check;
        delete row.remove;
        delete row.answer;
    }
    while (m_rows.size() < state._mappings.size()) {
        const int index = int(m_rows.size());
        MappingRow row;
        row.folders = new QLabel(rows);
        row.folders->setObjectName(QStringLiteral("engineMapping"));
        // Paths and answers are shown literally, even if they contain something that looks like
        // markup.
        row.folders->setTextFormat(Qt::PlainText);
        row.folders->setWordWrap(true);
        row.folders->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        row.check = button(QStringLiteral("ตรวจสอบ"), QStringLiteral("engineCheckMapping"), rows);
        row.remove = button(QStringLiteral("ลบ"), QStringLiteral("engineRemoveMapping"), rows);
        row.answer = new QLabel(rows);
        row.answer->setObjectName(QStringLiteral("engineCheckAnswer"));
        row.answer->setTextFormat(Qt::PlainText);
        row.answer->setWordWrap(true);
        row.answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Each mapping takes two grid rows below the notice: index 0 uses rows 1 and 2, index 2
        // uses rows 5 and 6. The second holds the answer across all three columns.
        m_mappingRows->addWidget(row.folders, 1 + 2 * index, 0);
        m_mappingRows->addWidget(row.check, 1 + 2 * index, 1);
        m_mappingRows->addWidget(row.remove, 1 + 2 * index, 2);
        m_mappingRows->addWidget(row.answer, 2 + 2 * index, 0, 1, 3);
        // The lambda keeps the row's position, not its mapping. That stays right because rows are
        // added and removed only at the end of the list.
        connect(row.check, &QPushButton::clicked, m_state, [this, index] { m_state->_checkMapping(index); });
        connect(row.remove, &QPushButton::clicked, m_state, [this, index] { m_state->_removeMapping(index); });
        m_rows.append(row);
    }
    m_noMappings->setVisible(state._mappings.isEmpty());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const MappingRow &row = m_rows[i];
        const PathMapping &mapping = state._mappings[i];
        // The local folder is shown with this platform's separators; the remote one stays as
        // entered in the mapping, since it belongs to another machine.
        const QString folders = QDir::toNativeSeparators(mapping.local) + QStringLiteral("  →  ") + mapping.remote;
        if (row.folders->text() != folders)
            row.folders->setText(folders);
        // The buttons have the same names in every row; the description tells a screen reader
        // which folders they act on.
        row.check->setAccessibleDescription(folders);
        row.remove->setAccessibleDescription(folders);
        // value() gives false, and below an empty text, for a position without an entry, so a
        // mapping not yet checked has an enabled button and no answer label.
        row.check->setEnabled(!state._isChecking.value(i));
        const QString answer = state._checkAnswers.value(i);
        if (row.answer->text() != answer)
            row.answer->setText(answer);
        row.answer->setVisible(!answer.isEmpty());
        // Widgets created under a parent already on screen start hidden. They are shown here so
        // that fitPanel, at the end of redraw, counts the new row in the page's height.
        row.folders->show();
        row.check->show();
        row.remove->show();
    }
}

} // namespace corvalo
