/*
 * Takes the standard streams, five interrupt vectors and the exit chain over for the toolkit and
 * gives them back. AttachToolkit opens the streams on DOS handles, InitToolkit later moves them to
 * the screen device and installs the handlers, and ExitToolkit reverses this. Started makes the
 * exit step run once for each InitToolkit.
 */
#include "editor/toolkit/startup.h"

#include "editor/toolkit/events.h"
#include "editor/toolkit/screen.h"
#include "editor/toolkit/text_device.h"
#include "platform/dos/dos_call.h"

namespace kavelo {

namespace {

void standardStreamsOnDos(Toolkit& tk) {
  AssignDosHandle(tk.Output, 1);
  AssignDosHandle(tk.Input, 0);
  tk.Output.Buffer = tk.Place.data;
  tk.Input.Buffer = tk.Place.data + kTextBufSize;
  RewriteText(tk, tk.Output);
  ResetText(tk, tk.Input);
}

}  // namespace

void AttachToolkit(Toolkit& tk, const ToolkitPlace& place) {
  tk.Place = place;
  standardStreamsOnDos(tk);
}

void InitToolkit(Toolkit& tk) {
  pc::Memory& mem = tk.m.mem();
  ClearEvents(tk);
  tk.IdleHook = nullptr;
  tk.BeforeDrawHook = nullptr;
  tk.AfterDrawHook = nullptr;
  tk.BreakPassThrough = tk.PrintScreenPassThrough = tk.SysReqPassThrough = true;
  tk.InsertMode = tk.CursorFollows = tk.ScrollAtBottom = tk.ControlChars = true;
  tk.EnhancedKeyboard = mem.rb(0x496) & 0x10;
  tk.BreakCount = tk.PrintScreenCount = tk.SysReqPressedCount = tk.SysReqReleasedCount = 0;
  tk.ScanPending = false;
  // Set before GetCursorShape, which asks the BIOS about this page.
  tk.ActivePage = mem.rb(0x462);
  tk.StartCursorShape = GetCursorShape(tk);

  for (size_t i = 0; i < kToolkitVectors.size(); ++i) tk.SavedVectors[i] = pc::dosGetVector(tk.m, kToolkitVectors[i]);
  if (tk.Place.program) {
    tk.SavedExitProc = std::move(tk.Place.program->exitProc);
    tk.Place.program->exitProc = [&tk] { ExitToolkit(tk); };
  }
  using Handler = void (*)(Toolkit&, pc::Regs&);
  constexpr Handler handlers[5] = {PrintScreenHandler, KeyboardHandler, SysReqHandler, BreakHandler, CtrlCHandler};
  for (size_t i = 0; i < kToolkitVectors.size(); ++i) {
    // Stubs are 8 bytes apart, so vector 15h, with index 2, gets offset 16; handlers must keep the
    // order of kToolkitVectors.
    Handler h = handlers[i];
    pc::FarPtr at = tk.m.placeEntry(
        tk.Place.code + uint16_t(8 * i), [&tk, h](pc::Regs& r) { h(tk, r); }, tk.Place.psp);
    pc::dosSetVector(tk.m, kToolkitVectors[i], at);
  }
  tk.Started = true;

  // Closing first sends buffered output to DOS, since assigning the new device resets the buffer
  // position.
  CloseText(tk, tk.Output);
  CloseText(tk, tk.Input);
  AssignCrtDevice(tk, tk.Output);
  AssignCrtDevice(tk, tk.Input);
  tk.Output.Buffer = tk.Place.data;
  tk.Input.Buffer = tk.Place.data + kTextBufSize;
  RewriteText(tk, tk.Output);
  ResetText(tk, tk.Input);

  InitScreen(tk);
}

void ExitToolkit(Toolkit& tk) {
  if (!tk.Started) return;
  tk.Started = false;
  if (tk.Place.program) tk.Place.program->exitProc = std::move(tk.SavedExitProc);
  tk.SavedExitProc = nullptr;
  // Cleared before the files close, as output still in the buffer is drawn then and would call
  // them.
  tk.IdleHook = nullptr;
  tk.BeforeDrawHook = nullptr;
  tk.AfterDrawHook = nullptr;
  for (size_t i = 0; i < kToolkitVectors.size(); ++i) pc::dosSetVector(tk.m, kToolkitVectors[i], tk.SavedVectors[i]);
  CloseText(tk, tk.Output);
  CloseText(tk, tk.Input);
  standardStreamsOnDos(tk);
  ClearEvents(tk);
}

}  // namespace kavelo
