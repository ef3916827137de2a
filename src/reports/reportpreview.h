#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class ReportDocument;
class ReportPageView;

// The print preview of a report: its pages, laid out only as they are shown,
// with zoom, page navigation, print, page setup, save as PDF and save as XLS
// (the report's rows as a workbook). Printing and saving ask first when they
// would make more than 500 pages, and show progress that can cancel them.
class ReportPreview : public QMainWindow
{
    Q_OBJECT

public:
    explicit ReportPreview(std::unique_ptr<ReportDocument> document, QWidget *parent = nullptr);
    ~ReportPreview() override;

    ReportDocument *document() const { return m_document.get(); }
    ReportPageView *pageView() const { return m_view; }

    // Where a file is saved: the name chosen, empty when cancelled. Tests
    // choose their own.
    using FileChooser =
        std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;
    static void setFileChooser(FileChooser chooser);

    // Pages beyond which printing or saving asks first.
    static constexpr int AskAbovePages = 500;

    bool savePdf(const QString &path);
    bool saveXls(const QString &path);
    // Goes to the page of the next record holding the find box's text.
    void findNext();

private:
    void buildActions();
    void showPage(int page);
    void print();
    void pageSetup();
    void choosePdf();
    void chooseXls();
    void zoomChosen(int index);
    void showZoom(qreal zoom);
    // Whether to go on with pages pages; asks when there are many.
    bool confirmPages(int pages, const QString &doing);

    std::unique_ptr<ReportDocument> m_document;
    std::unique_ptr<QPrinter> m_printer;
    ReportPageView *m_view;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount;
    QComboBox *m_zoomBox;
    QLineEdit *m_findBox;
    int m_found = -1; // the record found last
    QLabel *m_status;
};
