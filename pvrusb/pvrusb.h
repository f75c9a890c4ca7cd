/* The entry points of the receiver maker's USB library, as this copier calls them.
 * All use the C calling convention; integers are 32-bit unless the type says otherwise,
 * texts are zero-terminated byte strings. Multi-byte packet fields are read and written
 * only through the Get/Put functions, which fix the packet byte order. */
#ifndef PVRUSB_PVRUSB_H
#define PVRUSB_PVRUSB_H

#include <stdint.h>

#if defined(_WIN32)
#define PVRUSB_CALL __cdecl
#if defined(PVRUSB_BUILDING)
#define PVRUSB_API __declspec(dllexport)
#else
#define PVRUSB_API
#endif
#else
#define PVRUSB_CALL
#if defined(PVRUSB_BUILDING)
#define PVRUSB_API __attribute__((visibility("default")))
#else
#define PVRUSB_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Function pointer types, one per entry point, in the order the binding resolves them. */
typedef int32_t(PVRUSB_CALL* PvrInitDeviceFn)(void);
typedef int32_t(PVRUSB_CALL* PvrDeviceArrivalFn)(const char* devicePath);
typedef int32_t(PVRUSB_CALL* PvrDeviceRemovalFn)(const char* devicePath);
typedef int32_t(PVRUSB_CALL* PvrGetDeviceVidPidFn)(uint32_t* vendorId, uint32_t* productId);
typedef int32_t(PVRUSB_CALL* PvrStartPnpNoticeFn)(void* window);
typedef int32_t(PVRUSB_CALL* PvrTryDeviceOpenFn)(void);
typedef int32_t(PVRUSB_CALL* PvrGetDeviceVersionFn)(uint16_t* version);
typedef int32_t(PVRUSB_CALL* PvrUsbWriteFn)(const void* data, int32_t length);
typedef int32_t(PVRUSB_CALL* PvrUsbReadFn)(void* buffer, int32_t limit);
typedef int32_t(PVRUSB_CALL* PvrUsbCommandSendFn)(int32_t command, const void* data, int32_t length);
typedef uint16_t(PVRUSB_CALL* PvrGetCrc16Fn)(const void* data, int32_t count);
typedef uint16_t(PVRUSB_CALL* PvrGet16bitFn)(const void* p);
typedef void(PVRUSB_CALL* PvrPut16bitFn)(void* p, uint16_t value);
typedef uint32_t(PVRUSB_CALL* PvrGet24bitFn)(const void* p);
typedef void(PVRUSB_CALL* PvrPut24bitFn)(void* p, uint32_t value);
typedef uint32_t(PVRUSB_CALL* PvrGet32bitFn)(const void* p);
typedef void(PVRUSB_CALL* PvrPut32bitFn)(void* p, uint32_t value);
typedef int32_t(PVRUSB_CALL* PvrExtractMjdFn)(int32_t mjd, uint16_t* year, uint8_t* month, uint8_t* day,
                                              uint8_t* weekday);
typedef int32_t(PVRUSB_CALL* PvrMakeMjdFn)(int32_t year, int32_t month, int32_t day);
typedef int32_t(PVRUSB_CALL* PvrUsbTaskFileSendFn)(const char* receiverPath, const char* pcPath, void* window,
                                                   int32_t message);
typedef int32_t(PVRUSB_CALL* PvrUsbTaskFileSendPosiFn)(const char* receiverPath, const char* pcPath, void* window,
                                                       int32_t message, uint32_t offsetHigh, uint32_t offsetLow);
typedef int32_t(PVRUSB_CALL* PvrUsbTaskGetPercentFn)(void);
typedef int32_t(PVRUSB_CALL* PvrUsbTaskCancelFn)(void);
typedef int32_t(PVRUSB_CALL* PvrUsbTaskFileReceiveFn)(const char* pcPath, const char* receiverPath, void* window,
                                                      int32_t message);
typedef int32_t(PVRUSB_CALL* PvrUsbTaskFileReceivePosiFn)(const char* pcPath, const char* receiverPath,
                                                          void* window, int32_t message, uint32_t offsetHigh,
                                                          uint32_t offsetLow);

PVRUSB_API int32_t PVRUSB_CALL InitDevice(void);
PVRUSB_API int32_t PVRUSB_CALL DeviceArrival(const char* devicePath);
PVRUSB_API int32_t PVRUSB_CALL DeviceRemoval(const char* devicePath);
PVRUSB_API int32_t PVRUSB_CALL GetDeviceVidPid(uint32_t* vendorId, uint32_t* productId);
PVRUSB_API int32_t PVRUSB_CALL StartPnpNotice(void* window);
PVRUSB_API int32_t PVRUSB_CALL TryDeviceOpen(void);
PVRUSB_API int32_t PVRUSB_CALL GetDeviceVersion(uint16_t* version);
PVRUSB_API int32_t PVRUSB_CALL UsbWrite(const void* data, int32_t length);
PVRUSB_API int32_t PVRUSB_CALL UsbRead(void* buffer, int32_t limit);
PVRUSB_API int32_t PVRUSB_CALL UsbCommandSend(int32_t command, const void* data, int32_t length);
PVRUSB_API uint16_t PVRUSB_CALL GetCrc16(const void* data, int32_t count);
PVRUSB_API uint16_t PVRUSB_CALL Get16bit(const void* p);
PVRUSB_API void PVRUSB_CALL Put16bit(void* p, uint16_t value);
PVRUSB_API uint32_t PVRUSB_CALL Get24bit(const void* p);
PVRUSB_API void PVRUSB_CALL Put24bit(void* p, uint32_t value);
PVRUSB_API uint32_t PVRUSB_CALL Get32bit(const void* p);
PVRUSB_API void PVRUSB_CALL Put32bit(void* p, uint32_t value);
PVRUSB_API int32_t PVRUSB_CALL ExtractMjd(int32_t mjd, uint16_t* year, uint8_t* month, uint8_t* day,
                                          uint8_t* weekday);
PVRUSB_API int32_t PVRUSB_CALL MakeMjd(int32_t year, int32_t month, int32_t day);
PVRUSB_API int32_t PVRUSB_CALL UsbTaskFileSend(const char* receiverPath, const char* pcPath, void* window,
                                               int32_t message);
PVRUSB_API int32_t PVRUSB_CALL UsbTaskFileSendPosi(const char* receiverPath, const char* pcPath, void* window,
                                                   int32_t message, uint32_t offsetHigh, uint32_t offsetLow);
PVRUSB_API int32_t PVRUSB_CALL UsbTaskGetPercent(void);
PVRUSB_API int32_t PVRUSB_CALL UsbTaskCancel(void);
PVRUSB_API int32_t PVRUSB_CALL UsbTaskFileReceive(const char* pcPath, const char* receiverPath, void* window,
                                                  int32_t message);
PVRUSB_API int32_t PVRUSB_CALL UsbTaskFileReceivePosi(const char* pcPath, const char* receiverPath, void* window,
                                                      int32_t message, uint32_t offsetHigh, uint32_t offsetLow);

#ifdef __cplusplus
}
#endif

#endif
