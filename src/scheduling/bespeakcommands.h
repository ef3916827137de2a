#pragma once

class SharedCursor;

// The client list's commands on the current client's appointments: a new
// one and editing the current one in the appointment editor.
namespace BespeakCommands {

// A new appointment's subject, times and kind: "【客户预约】", from this time
// tomorrow for an hour.
void setNewAppointment(SharedCursor &appointments);
// Hands the commands to the client list and the client editor.
void install();

} // namespace BespeakCommands
