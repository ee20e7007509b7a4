/* ZMK_VAV1, native build only (libZMK_VAV1.so on Linux): how a native host receives what the Windows
 * DLL gives a host through the window system.
 *
 * In the Windows DLL the driver posts its notifications (point ready 2028, status changed 2061, datum
 * found 2052, head error 2064, MCU event 2274; see zmk_vav1.h) to the host's window with PostMessage,
 * and asks the operator with MessageBox. The native library has no window system: it keeps the posted
 * messages in a queue of its own and, unless a host says otherwise, writes each message box to standard
 * error and answers it from the environment (ZMK_BOX_ANSWERS). These functions let a native host read
 * that queue and answer the boxes itself. They are not exports of the Windows DLL, whose export table is
 * exactly the 67 functions of zmk_vav1.h.
 *
 * Window handles: natively a window handle is any non-zero 32-bit number the host chooses; the host hands
 * it to cnt_InitDataTransfer (and cnt_StartSearchDatum, ph9_Initialize, ph9_SetMsgWindow) as it would an
 * HWND, and reads the messages posted to it here. A message posted to handle 0 is lost, as on Windows.
 *
 * The queue holds at most ZMK_NATIVE_QUEUE_LIMIT messages, like a Windows thread's message queue: while
 * it is full a further message is not posted and is lost. A host that never reads the queue therefore
 * does not make the process grow.
 *
 * Threads: the queue may be read from any thread, also while another thread is inside the driver. The
 * box handler is called on the thread that called the driver, inside that driver call. */
#ifndef ZMK_VAV1_NATIVE_H
#define ZMK_VAV1_NATIVE_H

#if defined(_WIN32)
#error "zmk_vav1_native.h belongs to the native library; a Windows host uses its window and message boxes"
#endif

#include "zmk_vav1.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZMK_NATIVE_QUEUE_LIMIT 10000

/* One posted window message, as PostMessage would have delivered it. */
typedef struct ZmkNativeMessage {
    ZmkWindow window; /* the handle it was posted to */
    uint32_t message; /* ZMK_WM_POINT_READY, ZMK_WM_STATUS_CHANGED, ... */
    uint32_t wParam;
    uint32_t lParam;
} ZmkNativeMessage;

/* Takes the oldest message posted to `window` out of the queue, without waiting. `window` 0 takes the
 * oldest message posted to any window. Returns 1 with *message filled, or 0 when no such message waits
 * (or message is null; the queue is then left as it was). Messages to one window come out in the order
 * they were posted. */
int32_t zmk_PeekMessage(ZmkWindow window, ZmkNativeMessage* message);

/* The number of messages waiting for `window` (0: for every window). */
int32_t zmk_PendingMessages(ZmkWindow window);

/* Message boxes. `style` carries the Win32 MessageBox style bits; the driver shows OK boxes
 * (ZMK_MB_OK) and Yes/No questions (ZMK_MB_YESNO), with the warning icon and topmost bits. The answer is
 * the button pressed. */
#define ZMK_MB_OK 0x0u
#define ZMK_MB_OKCANCEL 0x1u
#define ZMK_MB_ABORTRETRYIGNORE 0x2u
#define ZMK_MB_YESNOCANCEL 0x3u
#define ZMK_MB_YESNO 0x4u
#define ZMK_MB_RETRYCANCEL 0x5u
#define ZMK_MB_BUTTONS_MASK 0xFu
#define ZMK_IDOK 1
#define ZMK_IDCANCEL 2
#define ZMK_IDABORT 3
#define ZMK_IDRETRY 4
#define ZMK_IDIGNORE 5
#define ZMK_IDYES 6
#define ZMK_IDNO 7

/* Answers one message box: caption and text (8-bit text, NUL-terminated, valid during the call) and the
 * style; returns the button id. An answer that is not a button of the box counts as the box's safe
 * button: OK for an OK box, No for a Yes/No box, Cancel where the box has one, Abort for
 * Abort/Retry/Ignore. The handler runs inside the driver call that shows the box: it must return (a box
 * blocks the driver as long as the operator takes) and must not throw. A driver call made from the handler
 * is re-entry, as from a Windows host's timer during a box: exports that only read the driver state
 * answer, every other returns its failure value. */
typedef int32_t (*ZmkBoxHandler)(void* context, const char* caption, const char* text, uint32_t style);

/* Installs `handler` (with `context` handed back to it) for every later message box of the process;
 * null returns the boxes to standard error and ZMK_BOX_ANSWERS. */
void zmk_SetMessageBoxHandler(ZmkBoxHandler handler, void* context);

#ifdef __cplusplus
}
#endif

#endif /* ZMK_VAV1_NATIVE_H */
