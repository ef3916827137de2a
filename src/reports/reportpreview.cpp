#include "reportpreview.h"

#include "base/messagebox.h"
#include "reports/gridexport.h"
#include "reports/reportdocument.h"
#include "reports/reportpageview.h"
#include "widgets/cursorgrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QString chooseWithDialog(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, {}, filter);
}

ReportPreview::FileChooser &fileChooser()
{
    static ReportPreview::FileChooser chooser = chooseWithDialog;
    return chooser;
}

// The zoom box: the fits first, then fixed factors.
const QList<qreal> Zooms{0.5, 0.75, 1.0, 1.5, 2.0};
constexpr int FitWidthItem = 0;
constexpr int FitPageItem = 1;

// A progress window for long work, shown after half a second.
class Progress
{
public:
    Progress(QWidget *parent, const QString &text)
        : m_dialog(text, u"取消"_s, 0, 100, parent)
    {
        m_dialog.setObjectName(u"reportProgress"_s);
        m_dialog.setWindowTitle(u"Tavrel"_s);
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }
    bool operator()(qint64 done, qint64 total)
    {
        if (total > 0)
            m_dialog.setValue(int(qMin<qint64>(99, done * 100 / total)));
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

void ReportPreview::setFileChooser(FileChooser chooser)
{
    fileChooser() = chooser ? std::move(chooser) : FileChooser(chooseWithDialog);
}

ReportPreview::ReportPreview(std::unique_ptr<ReportDocument> document, QWidget *parent)
    : QMainWindow(parent, Qt::Window)
    , m_document(std::move(document))
    , m_view(new ReportPageView(this))
    , m_pageBox(new QSpinBox(this))
    , m_pageCount(new QLabel(this))
    , m_zoomBox(new QComboBox(this))
    , m_findBox(new QLineEdit(this))
    , m_status(new QLabel(this))
{
    setObjectName(u"ReportPreview"_s);
    setWindowTitle(u"Tavrel"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(m_view);
    m_pageBox->setObjectName(u"pageBox"_s);
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setRange(1, qMax(1, m_document->pageCount()));
    m_pageCount->setText(u" / %1 "_s.arg(m_document->pageCount()));
    m_zoomBox->setObjectName(u"zoomBox"_s);
    m_status->setObjectName(u"pageLabel"_s);
    statusBar()->addWidget(m_status);
    buildActions();

    m_view->setDocument(m_document.get());
    connect(m_view, &ReportPageView::currentPageChanged, this, &ReportPreview::showPage);
    connect(m_view, &ReportPageView::zoomChanged, this, &ReportPreview::showZoom);
    connect(m_view, &ReportPageView::pageUnreadable, m_status, &QLabel::setText);
    connect(m_pageBox, &QSpinBox::valueChanged, this,
            [this](int page) { m_view->setCurrentPage(page - 1); });
    showPage(0);
    showZoom(m_view->zoom());
    resize(900, 1000);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildActions()
{
    QToolBar *bar = addToolBar(u"预览"_s);
    bar->setObjectName(u"previewBar"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The commands read by name; moving about and zooming by their pictures.
    enum Show { Icon, Text };
    auto add = [this, bar](const QString &name, const QString &text, const QString &theme,
                           QStyle::StandardPixmap fallback, const QKeySequence &key, Show show,
                           auto slot) {
        QAction *a = bar->addAction(QIcon::fromTheme(theme, style()->standardIcon(fallback)), text);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        if (show == Text)
            qobject_cast<QToolButton *>(bar->widgetForAction(a))
                ->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return a;
    };
    add(u"actPrint"_s, u"打印"_s, u"document-print"_s, QStyle::SP_ComputerIcon, QKeySequence::Print,
        Text, &ReportPreview::print);
    add(u"actPageSetup"_s, u"页面设置"_s, u"document-page-setup"_s,
        QStyle::SP_FileDialogDetailedView, {}, Icon, &ReportPreview::pageSetup);
    add(u"actSavePdf"_s, u"保存为PDF"_s, u"document-save-as"_s, QStyle::SP_DialogSaveButton,
        QKeySequence::Save, Text, &ReportPreview::choosePdf);
    add(u"actSaveXls"_s, u"保存为XLS"_s, u"x-office-spreadsheet"_s, QStyle::SP_FileIcon, {}, Text,
        &ReportPreview::chooseXls);
    bar->addSeparator();

    m_zoomBox->addItems({u"适合宽度"_s, u"整页"_s});
    for (qreal z : Zooms)
        m_zoomBox->addItem(u"%1%"_s.arg(qRound(z * 100)));
    m_zoomBox->setCurrentIndex(FitWidthItem);
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    add(u"actZoomOut"_s, u"缩小"_s, u"zoom-out"_s, QStyle::SP_ArrowDown, QKeySequence::ZoomOut,
        Icon, [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    bar->addWidget(m_zoomBox);
    add(u"actZoomIn"_s, u"放大"_s, u"zoom-in"_s, QStyle::SP_ArrowUp, QKeySequence::ZoomIn, Icon,
        [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    bar->addSeparator();

    add(u"actFirst"_s, u"第一页"_s, u"go-first"_s, QStyle::SP_MediaSkipBackward,
        QKeySequence(Qt::CTRL | Qt::Key_Home), Icon, [this] { m_view->setCurrentPage(0); });
    add(u"actPrior"_s, u"上一页"_s, u"go-previous"_s, QStyle::SP_MediaSeekBackward, Qt::Key_PageUp,
        Icon, [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageCount);
    add(u"actNext"_s, u"下一页"_s, u"go-next"_s, QStyle::SP_MediaSeekForward, Qt::Key_PageDown,
        Icon, [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    add(u"actLast"_s, u"最后一页"_s, u"go-last"_s, QStyle::SP_MediaSkipForward,
        QKeySequence(Qt::CTRL | Qt::Key_End), Icon,
        [this] { m_view->setCurrentPage(m_document->pageCount() - 1); });
    bar->addSeparator();

    m_findBox->setObjectName(u"findBox"_s);
    m_findBox->setPlaceholderText(u"查找"_s);
    m_findBox->setClearButtonEnabled(true);
    m_findBox->setMaximumWidth(130);
    connect(m_findBox, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
    connect(m_findBox, &QLineEdit::textEdited, this, [this] { m_found = -1; });
    bar->addWidget(m_findBox);
    add(u"actFind"_s, u"查找下一个"_s, u"edit-find"_s, QStyle::SP_FileDialogContentsView,
        QKeySequence::FindNext, Icon, &ReportPreview::findNext);
    auto *focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] {
        m_findBox->setFocus();
        m_findBox->selectAll();
    });
    addAction(focusFind);
    bar->addSeparator();
    add(u"actClose"_s, u"关闭"_s, u"window-close"_s, QStyle::SP_DialogCloseButton, Qt::Key_Escape,
        Text, &QWidget::close);
}

void ReportPreview::showPage(int page)
{
    m_found = -1; // a find goes on from the page shown
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(1, qMax(1, m_document->pageCount()));
    m_pageBox->setValue(page + 1);
    m_pageCount->setText(u" / %1 "_s.arg(m_document->pageCount()));
    m_status->setText(u"第%1页，共%2页"_s.arg(page + 1).arg(m_document->pageCount()));
}

void ReportPreview::findNext()
{
    const QString text = m_findBox->text().trimmed();
    if (text.isEmpty())
        return;
    // From the record after the last one found, else from the page shown;
    // then round from the first record.
    const int from =
        m_found >= 0 ? m_found + 1 : m_document->pages().start(m_view->currentPage()).record;
    int found;
    {
        Progress progress(this, u"正在查找……"_s);
        found = m_document->findRecord(text, from, -1, std::ref(progress));
        if (found == ReportDocument::NotFound && from > 0)
            found = m_document->findRecord(text, 0, from, std::ref(progress));
    }
    if (found < 0) {
        m_found = -1;
        if (found == ReportDocument::Unreadable)
            m_status->setText(m_document->lastError());
        else if (found == ReportDocument::NotFound)
            m_status->setText(u"未找到“%1”"_s.arg(text));
        return;
    }
    m_view->setCurrentPage(m_document->pages().pageOf(found));
    m_found = found; // after the page change, which starts finding afresh
    m_status->setText(u"第%1条记录，在第%2页"_s.arg(found + 1).arg(m_view->currentPage() + 1));
}

void ReportPreview::zoomChosen(int index)
{
    if (index == FitWidthItem)
        m_view->setFit(ReportPageView::Fit::Width);
    else if (index == FitPageItem)
        m_view->setFit(ReportPageView::Fit::Page);
    else
        m_view->setZoom(Zooms.value(index - 2, 1.0));
}

void ReportPreview::showZoom(qreal zoom)
{
    if (m_view->fit() != ReportPageView::Fit::None)
        return;
    const qsizetype i = Zooms.indexOf(zoom);
    const QSignalBlocker block(m_zoomBox);
    if (i >= 0) {
        m_zoomBox->setCurrentIndex(int(i) + 2);
    } else {
        m_zoomBox->setCurrentIndex(-1);
        m_zoomBox->setPlaceholderText(u"%1%"_s.arg(qRound(zoom * 100)));
    }
}

bool ReportPreview::confirmPages(int pages, const QString &doing)
{
    if (pages <= AskAbovePages)
        return true;
    return MessageBoxes::show(u"Tavrel"_s, u"将要%1%2页，确定继续吗？"_s.arg(doing).arg(pages),
                              MessageIcon::Question, {MbYes, MbNo}) == MbYes;
}

void ReportPreview::print()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageLayout(m_document->pageLayout());
    m_printer->setDocName(m_document->layout().title);
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setMinMax(1, m_document->pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The paper chosen in the dialog lays the report out again.
    QPageLayout chosen = m_printer->pageLayout();
    chosen.setMargins(m_document->pageLayout().margins(chosen.units()));
    if (!chosen.isEquivalentTo(m_document->pageLayout())) {
        m_document->setPageLayout(chosen);
        m_view->documentChanged();
        showPage(m_view->currentPage());
    }
    int first = 0, last = m_document->pageCount() - 1;
    if (m_printer->printRange() == QPrinter::PageRange) {
        first = qMax(1, m_printer->fromPage()) - 1;
        last = qMin(m_document->pageCount(), qMax(first + 1, m_printer->toPage())) - 1;
    } else if (m_printer->printRange() == QPrinter::CurrentPage) {
        first = last = m_view->currentPage();
    }
    if (!confirmPages(last - first + 1, u"全部打印"_s))
        return;
    Progress progress(this, u"正在打印……"_s);
    QPrinter *printer = m_printer.get();
    if (m_document->render(printer, first, last, std::ref(progress),
                           [printer] { printer->abort(); }) == ReportDocument::Outcome::Failed)
        MessageBoxes::show(u"Tavrel"_s, u"打印失败：%1"_s.arg(m_document->lastError()),
                           MessageIcon::Critical);
}

void ReportPreview::pageSetup()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageLayout(m_document->pageLayout());
    QPageSetupDialog dialog(m_printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_document->setPageLayout(m_printer->pageLayout());
    m_view->documentChanged();
    showPage(m_view->currentPage());
}

void ReportPreview::choosePdf()
{
    QString path = fileChooser()(this, u"保存为PDF"_s, u"PDF File(*.pdf)"_s);
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    savePdf(path);
}

bool ReportPreview::savePdf(const QString &path)
{
    const int pages = m_document->pageCount();
    if (!confirmPages(pages, u"保存"_s))
        return false;
    Progress progress(this, u"正在保存……"_s);
    switch (m_document->writePdf(path, 0, pages - 1, std::ref(progress))) {
    case ReportDocument::Outcome::Done:
        return true;
    case ReportDocument::Outcome::Cancelled:
        return false;
    case ReportDocument::Outcome::Failed:
        break;
    }
    MessageBoxes::show(u"Tavrel"_s, u"无法保存文件 %1：%2"_s.arg(path, m_document->lastError()),
                       MessageIcon::Critical);
    return false;
}

void ReportPreview::chooseXls()
{
    const QString path = fileChooser()(this, u"保存为XLS"_s, u"Excel File(*.xls)"_s);
    if (!path.isEmpty())
        saveXls(GridExport::xlsFileName(path));
}

bool ReportPreview::saveXls(const QString &path)
{
    // The report's fields as columns; its long dates are plain dates there.
    QList<GridColumn> columns;
    const ReportLayout &layout = m_document->layout();
    for (const ReportCell &f : layout.masterFields()) {
        const bool longDate = f.pattern.contains(u"dddd"_s);
        columns << GridColumn{f.field, f.text, 100, f.format, longDate ? QString() : f.pattern};
    }
    Progress progress(this, u"正在导出数据……"_s);
    QString error;
    const auto result = GridExport::writeCursor(m_document->data().cursor(), columns, path,
                                                layout.title, std::ref(progress), &error);
    if (result == GridExport::Result::Written || result == GridExport::Result::Cancelled)
        return result == GridExport::Result::Written;
    MessageBoxes::show(u"Tavrel"_s,
                       result == GridExport::Result::CannotCreate || error.isEmpty()
                           ? u"Can't create the export output file"_s
                           : error,
                       MessageIcon::Critical);
    return false;
}
