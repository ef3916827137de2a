#pragma once

#include <QString>

// The columns of each table, so that a mistyped column name is an error
// when the program is built, not a failed statement when it runs.
namespace Column {

// ClientData
namespace ClientData {
inline const QString Table = QStringLiteral("ClientData");
inline const QString Num = QStringLiteral("Num");
inline const QString ID = QStringLiteral("ID");
inline const QString CoName = QStringLiteral("CoName");
inline const QString ClientTier = QStringLiteral("ClientTier");
inline const QString Address = QStringLiteral("Address");
inline const QString Postalcode = QStringLiteral("Postalcode");
inline const QString Area = QStringLiteral("Area");
inline const QString Region = QStringLiteral("Region");
inline const QString TEL = QStringLiteral("TEL");
inline const QString FAX = QStringLiteral("FAX");
inline const QString ClientTypes = QStringLiteral("ClientTypes");
inline const QString EMail = QStringLiteral("EMail");
inline const QString WEBs = QStringLiteral("WEBs");
inline const QString Remark = QStringLiteral("Remark");
} // namespace ClientData

// LinkMan
namespace LinkMan {
inline const QString Table = QStringLiteral("LinkMan");
inline const QString Num = QStringLiteral("Num");
inline const QString ClientName = QStringLiteral("ClientName");
inline const QString LinkManID = QStringLiteral("LinkManID");
inline const QString MostlyLinkMan = QStringLiteral("MostlyLinkMan");
inline const QString Duty = QStringLiteral("Duty");
inline const QString Branch = QStringLiteral("Branch");
inline const QString Email = QStringLiteral("Email");
inline const QString HomeAddress = QStringLiteral("HomeAddress");
inline const QString OfficeTEL = QStringLiteral("OfficeTEL");
inline const QString MobileTEL = QStringLiteral("MobileTEL");
inline const QString HomeTEL = QStringLiteral("HomeTEL");
inline const QString FAX = QStringLiteral("FAX");
inline const QString Birthday = QStringLiteral("Birthday");
inline const QString Remark = QStringLiteral("Remark");
} // namespace LinkMan

// ClientVisit
namespace ClientVisit {
inline const QString Table = QStringLiteral("ClientVisit");
inline const QString Num = QStringLiteral("Num");
inline const QString Dates = QStringLiteral("Dates");
inline const QString Times = QStringLiteral("Times");
inline const QString Motif = QStringLiteral("Motif");
inline const QString ClientName = QStringLiteral("ClientName");
inline const QString RelationMode = QStringLiteral("RelationMode");
inline const QString Personnel = QStringLiteral("Personnel");
inline const QString Principal = QStringLiteral("Principal");
inline const QString PhoneNum = QStringLiteral("PhoneNum");
inline const QString PhoneTime = QStringLiteral("PhoneTime");
inline const QString Remark = QStringLiteral("Remark");
inline const QString CallID = QStringLiteral("CallID");
} // namespace ClientVisit

// ProductInfo
namespace ProductInfo {
inline const QString Table = QStringLiteral("ProductInfo");
inline const QString Num = QStringLiteral("Num");
inline const QString ID = QStringLiteral("ID");
inline const QString ProductName = QStringLiteral("ProductName");
inline const QString Spec = QStringLiteral("Spec");
inline const QString Unit = QStringLiteral("Unit");
inline const QString Price = QStringLiteral("Price");
inline const QString CostPrice = QStringLiteral("CostPrice");
inline const QString SellNumber = QStringLiteral("SellNumber");
inline const QString Remark = QStringLiteral("Remark");
} // namespace ProductInfo

// ProductSell
namespace ProductSell {
inline const QString Table = QStringLiteral("ProductSell");
inline const QString Num = QStringLiteral("Num");
inline const QString OrderFormID = QStringLiteral("OrderFormID");
inline const QString ClientName = QStringLiteral("ClientName");
inline const QString SellDate = QStringLiteral("SellDate");
inline const QString Operator = QStringLiteral("Operator");
inline const QString Remark = QStringLiteral("Remark");
} // namespace ProductSell

// SellDetail
namespace SellDetail {
inline const QString Table = QStringLiteral("SellDetail");
inline const QString Num = QStringLiteral("Num");
inline const QString OrderFormID = QStringLiteral("OrderFormID");
inline const QString ClientName = QStringLiteral("ClientName");
inline const QString ID = QStringLiteral("ID");
inline const QString ProductName = QStringLiteral("ProductName");
inline const QString Spec = QStringLiteral("Spec");
inline const QString Unit = QStringLiteral("Unit");
inline const QString UnitPrice = QStringLiteral("UnitPrice");
inline const QString Number = QStringLiteral("Number");
inline const QString Agio = QStringLiteral("Agio");
// The line's amount, computed, never stored: the discount rate is in tenths
// (9 = 90 %).
inline const QString Money = QStringLiteral("Money");
inline double money(double number, double unitPrice, double agio)
{
    return number * unitPrice * agio / 10.0;
}
} // namespace SellDetail

// tb_Client_rc
namespace Appointment {
inline const QString Table = QStringLiteral("tb_Client_rc");
inline const QString NUM = QStringLiteral("NUM");
inline const QString Rc_Type = QStringLiteral("Rc_Type");
inline const QString ClientName = QStringLiteral("ClientName");
inline const QString LinkManName = QStringLiteral("LinkManName");
inline const QString LinkType = QStringLiteral("LinkType");
inline const QString UserName = QStringLiteral("UserName");
inline const QString Caption = QStringLiteral("Caption");
inline const QString Location = QStringLiteral("Location");
inline const QString Message = QStringLiteral("Message");
inline const QString Start = QStringLiteral("Start");
inline const QString Finish = QStringLiteral("Finish");
inline const QString Type = QStringLiteral("Type");
inline const QString Options = QStringLiteral("Options");
inline const QString ParentID = QStringLiteral("ParentID");
inline const QString RecurrenceIndex = QStringLiteral("RecurrenceIndex");
inline const QString RecurrenceInfo = QStringLiteral("RecurrenceInfo");
inline const QString ReminderDate = QStringLiteral("ReminderDate");
inline const QString ReminderMinutes = QStringLiteral("ReminderMinutes");
inline const QString ResourceID = QStringLiteral("ResourceID");
inline const QString State = QStringLiteral("State");
inline const QString LabelColor = QStringLiteral("LabelColor");
inline const QString ActualStart = QStringLiteral("ActualStart");
inline const QString ActualFinish = QStringLiteral("ActualFinish");
inline const QString SyncIDField = QStringLiteral("SyncIDField");
} // namespace Appointment

// Sort
namespace Sort {
inline const QString Table = QStringLiteral("Sort");
inline const QString Num = QStringLiteral("Num");
inline const QString Sorts = QStringLiteral("Sorts");
inline const QString Items = QStringLiteral("Items");
} // namespace Sort

// ZoneInfo_Sf
namespace ZoneInfo_Sf {
inline const QString Table = QStringLiteral("ZoneInfo_Sf");
inline const QString ID = QStringLiteral("ID");
inline const QString SfName = QStringLiteral("SfName");
} // namespace ZoneInfo_Sf

// ZoneInfo_Cs
namespace ZoneInfo_Cs {
inline const QString Table = QStringLiteral("ZoneInfo_Cs");
inline const QString Num = QStringLiteral("Num");
inline const QString Z_Sfid = QStringLiteral("Z_Sfid");
inline const QString Z_csmc = QStringLiteral("Z_csmc");
inline const QString Z_dhqh = QStringLiteral("Z_dhqh");
inline const QString Z_yb = QStringLiteral("Z_yb");
} // namespace ZoneInfo_Cs

// PhoneArea
namespace PhoneArea {
inline const QString Table = QStringLiteral("PhoneArea");
inline const QString Num = QStringLiteral("Num");
inline const QString AreaNum = QStringLiteral("AreaNum");
inline const QString Area = QStringLiteral("Area");
inline const QString PhoneType = QStringLiteral("PhoneType");
} // namespace PhoneArea

// 用户
namespace Users {
inline const QString Table = QStringLiteral("用户");
inline const QString Name = QStringLiteral("用户名");
inline const QString Password = QStringLiteral("密码");
inline const QString Type = QStringLiteral("用户类型");
inline const QString PowerManage = QStringLiteral("权限管理");
inline const QString ChangePassword = QStringLiteral("修改密码");
inline const QString PrintReports = QStringLiteral("打印报表");
inline const QString ExportData = QStringLiteral("导出数据");
inline const QString BackupRestore = QStringLiteral("备份还原");
inline const QString ViewLog = QStringLiteral("查看日志");
} // namespace Users

// Log
namespace LoginLog {
inline const QString Table = QStringLiteral("Log");
inline const QString Degree = QStringLiteral("Degree");
inline const QString UserName = QStringLiteral("UserName");
inline const QString LoadDate = QStringLiteral("LoadDate");
inline const QString OutDate = QStringLiteral("OutDate");
} // namespace LoginLog

// Transforms
namespace Transforms {
inline const QString Table = QStringLiteral("Transforms");
inline const QString Num = QStringLiteral("Num");
inline const QString Tables = QStringLiteral("Tables");
inline const QString TransformFields = QStringLiteral("TransformFields");
inline const QString Fields = QStringLiteral("Fields");
} // namespace Transforms

} // namespace Column
