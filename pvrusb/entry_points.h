/* The 25 entry points of the receiver maker's USB library, each named once:
 * X(return type, name, (parameters)). The declarations in pvrusb.h, the binding's table and
 * its resolution by name, and the tests' in-process library are all made from this list.
 * The order is the binding's resolution order. */
#ifndef PVRUSB_ENTRY_POINTS_H
#define PVRUSB_ENTRY_POINTS_H

/* Each user passes its own macro as X and gets one expansion per entry. The parameter list stands
   in its own parentheses so that its commas do not split it into more macro arguments. There are
   no separators between entries, so X must supply any it needs: the slot macro in entry_table.h
   ends with a semicolon and turns GetCrc16 into "PvrGetCrc16Fn GetCrc16 = nullptr;". Every line
   but the last needs its backslash. Mind the path order: the send calls take receiverPath first,
   the receive calls pcPath first, and as both are const char* the compiler does not notice a swap. */
#define PVRUSB_ENTRY_POINTS(X)                                                                              \
  X(int32_t, InitDevice, (void))                                                                            \
  X(int32_t, DeviceArrival, (const char* devicePath))                                                       \
  X(int32_t, DeviceRemoval, (const char* devicePath))                                                       \
  X(int32_t, GetDeviceVidPid, (uint32_t * vendorId, uint32_t * productId))                                  \
  X(int32_t, StartPnpNotice, (void* window))                                                                \
  X(int32_t, TryDeviceOpen, (void))                                                                         \
  X(int32_t, GetDeviceVersion, (uint16_t * version))                                                        \
  X(int32_t, UsbWrite, (const void* data, int32_t length))                                                  \
  X(int32_t, UsbRead, (void* buffer, int32_t limit))                                                        \
  X(int32_t, UsbCommandSend, (int32_t command, const void* data, int32_t length))                           \
  X(uint16_t, GetCrc16, (const void* data, int32_t count))                                                  \
  X(uint16_t, Get16bit, (const void* p))                                                                    \
  X(void, Put16bit, (void* p, uint16_t value))                                                              \
  X(uint32_t, Get24bit, (const void* p))                                                                    \
  X(void, Put24bit, (void* p, uint32_t value))                                                              \
  X(uint32_t, Get32bit, (const void* p))                                                                    \
  X(void, Put32bit, (void* p, uint32_t value))                                                              \
  X(int32_t, ExtractMjd, (int32_t mjd, uint16_t * year, uint8_t * month, uint8_t * day, uint8_t * weekday)) \
  X(int32_t, MakeMjd, (int32_t year, int32_t month, int32_t day))                                           \
  X(int32_t, UsbTaskFileSend, (const char* receiverPath, const char* pcPath, void* window, int32_t message)) \
  X(int32_t, UsbTaskFileSendPosi,                                                                           \
    (const char* receiverPath, const char* pcPath, void* window, int32_t message, uint32_t offsetHigh,       \
     uint32_t offsetLow))                                                                                   \
  X(int32_t, UsbTaskGetPercent, (void))                                                                     \
  X(int32_t, UsbTaskCancel, (void))                                                                         \
  X(int32_t, UsbTaskFileReceive, (const char* pcPath, const char* receiverPath, void* window, int32_t message)) \
  X(int32_t, UsbTaskFileReceivePosi,                                                                        \
    (const char* pcPath, const char* receiverPath, void* window, int32_t message, uint32_t offsetHigh,       \
     uint32_t offsetLow))

/* How many entry points the list holds. */
#define PVRUSB_COUNT_ONE(ret, name, params) +1
/* Each entry expands to +1, so the result is 0 +1 +1 and so on, a constant 25 that follows the
   list when an entry is added or removed. The outer parentheses keep it whole in a larger
   expression: 2 * PVRUSB_ENTRY_POINT_COUNT is 50, where without them it would be 25.
   PVRUSB_COUNT_ONE has to stay defined, since it is expanded where the count is used, not here. */
#define PVRUSB_ENTRY_POINT_COUNT (0 PVRUSB_ENTRY_POINTS(PVRUSB_COUNT_ONE))

#endif
