#pragma once

#include <QDialog>
#include <QList>

class CursorGrid;
class QToolButton;

// "区域设置": the provinces and, for the current one, its cities with
// their area and postal codes.
class TEditAreaForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEditAreaForm(QWidget *parent = nullptr);

    // The operations of the eight buttons, by their numbers 1..8.
    void EditAreas(int number);
    // Switches a grid between editing and browsing, and the side's three
    // buttons (2-4 or 6-8) with it.
    void EditDBGrid(CursorGrid *grid, bool editing, int side);

    CursorGrid *gridProvinces, *gridCities;
    // btn[1] .. btn[8]; btn[0] is unused.
    QList<QToolButton *> btn;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void deleteProvince();
    void deleteCity();
    bool hasPendingRows() const;
};

extern TEditAreaForm *EditAreaForm;
