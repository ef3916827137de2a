#pragma once

class QWidget;
class ReportPreview;
class TDM1;

// PrintReport(number): one report over the data module's cursor for that
// number, as its list shows it now, in a preview window of its own. With
// nothing to print it says "没有可打印的报表数据！"; other failures end it
// quietly.
namespace PrintReports {

ReportPreview *PrintReport(TDM1 &dm, int number, QWidget *parent);

} // namespace PrintReports
