#pragma once

#include <QString>

#include <functional>

class QWidget;

// Where the list windows' print and export entries go. The report and
// export subsystem installs the handlers; until then the entries stay
// disabled. Export is offered only to users allowed to export.
class GridOutput
{
public:
    using Print = std::function<void(int report)>;
    using Export = std::function<void(QWidget *grid, const QString &title)>;

    static void setPrintHandler(Print print);
    static void setExportHandler(Export exportGrid);
    static void setExportAllowed(std::function<bool()> allowed);

    static bool canPrint();
    static bool canExport();
    static bool exportAllowed();
    static void print(int report);
    static void exportGrid(QWidget *grid, const QString &title);
};
