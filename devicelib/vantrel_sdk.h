/*
 * vantrel_sdk: the terminal protocol library of Stellanox.
 *
 * The one public header, shared by the library and its callers (the main program Tallyra among them).
 * Every command export only checks its arguments and queues the command; the library's own manager
 * thread talks to the terminals, and every answer or event comes back as a result taken with
 * Stlx_Update. Numbers in result payloads are in host order; blocks marked "raw" are carried as given.
 */
#ifndef VANTREL_SDK_H
#define VANTREL_SDK_H

#include <stdint.h>

#if defined(STLX_BUILDING_SDK)
#define STLX_API __attribute__((visibility("default")))
#else
#define STLX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Library version reported by Stlx_Version and Stlx_Version2. */
#define STLX_SDK_VERSION 63

/* Highest client index (device index, DevIdx) of a manager; index 0 holds no terminal. */
#define STLX_MAX_DEV_IDX 2047

/* DevTypeFlag: the capability word of a terminal. */
#define DEV_TYPE_VER_4_NEWID 0x40u
#define DEV_TYPE_FLAG_FP_LEN_338 0x1000u
#define DEV_TYPE_FLAG_ATT_RECORD 0x100000u
#define DEV_TYPE_FLAG_T_RECORD 0x200000u
#define DEV_TYPE_FLAG_PICTURE_BYTE 0x400000u
#define DEV_TYPE_FLAG_FACE_ENROL 0x800000u
#define DEV_TYPE_FLAG_CARDNO_BYTE_7 0x1000000u
#define DEV_TYPE_FLAG_SCHEDULING 0x2000000u

typedef struct STLX_MNG_STRU STLX_MNG_STRU;
typedef STLX_MNG_STRU *STLX_HANDLE;

typedef enum STLX_RESULT_TYPE {
    STLX_RES_DLRECORD = 1,
    STLX_RES_DEV_ONLINE = 2,
    STLX_RES_DEV_OFFLINE = 3,
    STLX_RES_DLFINGERPRT = 4,
    STLX_RES_ULFINGERPRT = 5,
    STLX_RES_ULEMPLOYEE = 6,
    STLX_RES_ULEMPLOYEE2 = 7,
    STLX_RES_ULEMPLOYEE2_UNICODE = 8,
    STLX_RES_DLEMPLOYEE = 9,
    STLX_RES_MSGGETBYIDX = 12,
    STLX_RES_MSGGETBYIDX_UTF16 = 13,
    STLX_RES_MSGADDNEW = 14,
    STLX_RES_MSGADDNEW_UTF16 = 15,
    STLX_RES_MSGDELBYIDX = 16,
    STLX_RES_MSGGETALLHEAD = 17,
    STLX_RES_REBOOT = 18,
    STLX_RES_RECORD_INFO_CHANGED = 19,
    STLX_RES_MSGGETALLHEAD_UTF16 = 20,
    STLX_RES_SETTIME = 21,
    STLX_RES_UPLOADFILE = 22,
    STLX_RES_GETNETCFG = 23,
    STLX_RES_SETNETCFG = 24,
    STLX_RES_GET_SN = 25,
    STLX_RES_SET_SN = 26,
    STLX_RES_GET_BASIC_CFG = 29,
    STLX_RES_SET_BASIC_CFG = 30,
    STLX_RES_DEL_EMPLOYEE = 31,
    STLX_RES_DEL_RECORD_OR_FLAG = 33,
    STLX_RES_MSGGETBYIDX_V4 = 34,
    STLX_RES_MSGADDNEW_V4 = 35,
    STLX_RES_MSGGETALLHEAD_V4 = 36,
    STLX_RES_GET_BASIC_CFG2 = 37,
    STLX_RES_SET_BASIC_CFG2 = 38,
    STLX_RES_GETTIME = 39,
    STLX_RES_INIT_USER_AREA = 40,
    STLX_RES_INIT_SYSTEM = 41,
    STLX_RES_GET_PERIOD_TIME = 42,
    STLX_RES_SET_PERIOD_TIME = 43,
    STLX_RES_GET_TEAM_INFO = 44,
    STLX_RES_SET_TEAM_INFO = 45,
    STLX_RES_ADD_FINGERPRINT_ONLINE = 46,
    STLX_RES_FORCED_UNLOCK = 47,
    STLX_RES_UDP_SEARCH_DEV = 48,
    STLX_RES_UDP_SET_DEV_CONFIG = 49,
    STLX_RES_GET_INFOMATIONCODE = 50,
    STLX_RES_SET_INFOMATIONCODE = 51,
    STLX_RES_GET_BELL_INFO = 52,
    STLX_RES_SET_BELL_INFO = 53,
    STLX_RES_LIVE_SEND_ATTENDANCE = 54,
    STLX_RES_GET_USER_ATTENDANCE_STATUS = 55,
    STLX_RES_SET_USER_ATTENDANCE_STATUS = 56,
    STLX_RES_CLEAR_ADMINISTRAT_FLAG = 57,
    STLX_RES_GET_SPECIAL_STATUS = 58,
    STLX_RES_GET_ADMIN_NUM_PWD = 59,
    STLX_RES_SET_ADMIN_NUM_PWD = 60,
    STLX_RES_GET_DST_PARAM = 61,
    STLX_RES_SET_DST_PARAM = 62,
    STLX_RES_GET_DEV_EXT_INFO = 63,
    STLX_RES_SET_DEV_EXT_INFO = 64,
    STLX_RES_GET_BASIC_CFG3 = 65,
    STLX_RES_SET_BASIC_CFG3 = 66,
    STLX_RES_CONNECTION_AUTHENTICATION = 67,
    STLX_RES_GET_RECORD_NUMBER = 68,
    STLX_RES_GET_RECORD_BY_TIME = 69,
    STLX_RES_RECORD_INFO = 70,
    STLX_RES_DLRECORD_NEW = 71,
    STLX_RES_ULEMPLOYEE_SCHEDULING = 72,
    STLX_RES_GET_BASIC_CFG5 = 73,
    STLX_RES_SET_BASIC_CFG5 = 74,
    STLX_RES_GET_CARD_NO = 75,
    STLX_RES_SET_DEV_STATUS = 76,
    STLX_RES_GET_URL = 77,
    STLX_RES_SET_URL = 78,
    STLX_RES_GET_STATUS_SWITCH = 79,
    STLX_RES_SET_STATUS_SWITCH = 80,
    STLX_RES_GET_STATUS_SWITCH_EXT = 81,
    STLX_RES_SET_STATUS_SWITCH_EXT = 82,
    STLX_RES_UPLOADFILE_STATUS = 83,
    STLX_RES_GET_MACHINE_ID = 84,
    STLX_RES_SET_MACHINE_ID = 85,
    STLX_RES_DEV_IDENTIFICATION = 86,
    STLX_RES_UPLOAD_RECORD = 87,
    STLX_RES_GET_ONE_PERSON_INFO = 88,
    STLX_RES_ULEMPLOYEE_VER4 = 89,
    STLX_RES_MANAGE_LOG_RECORD = 90,
    STLX_RES_PICTURE_GET_NUMBER = 91,
    STLX_RES_PICTURE_GET_ALL_HEAD = 92,
    STLX_RES_PICTURE_GET_BY_TIME = 93,
    STLX_RES_PICTURE_DEL_BY_TIME = 94,
    STLX_RES_SPECIAL_STATUS_PUSH = 95,
    STLX_RES_GET_WIFI_INFO = 96,
    STLX_RES_SET_WIFI_INFO = 97,
    STLX_RES_GET_TEAM_INFO2 = 98,
    STLX_RES_SET_TEAM_INFO2 = 99,
    STLX_RES_GET_GPRS_INFO = 100,
    STLX_RES_GET_GPRS_INFO2 = 101,
    STLX_RES_SET_GPRS_INFO = 102,
    STLX_RES_THROUGH_PHOTO_LIST = 103,
    STLX_RES_THROUGH_PHOTO_DELETE = 104,
    STLX_RES_THROUGH_PHOTO_DOWNLOAD = 105,
    STLX_RES_CMD_JSON = 106,
    STLX_RES_TM_DLRECORD = 150,
    STLX_RES_TM_DLRECORD_NEW = 151,
    STLX_RES_TM_LIVE_SEND_ATTENDANCE = 152,
    STLX_RES_TM_UPLOAD_RECORD = 153,
    STLX_RES_TM_DLRECORD_BY_TIME = 154,
    STLX_RES_TRECORD_PICTURE_NUMBER = 155,
    STLX_RES_TRECORD_PICTURE_HEAD = 156,
    STLX_RES_TRECORD_PICTURE = 157,
    STLX_RES_TRECORD_PICTURE_DELETE = 158,
    STLX_RES_DL_PORTRAIT_MODULE = 159,
    STLX_RES_UPLOAD_PORTRAIT_MODULE = 160,
    STLX_RES_PORTRAIT_MODULE_ONLINE = 161,
    STLX_RES_GET_VERIFICATION_INFO = 162,
    STLX_RES_SET_VERIFICATION_INFO = 163,
    STLX_RES_DLEMPLOYEE_SCHEDULING = 164,
    STLX_RES_CONNECT_FAIL = 200,
    STLX_RES_DEV_TYPE_CHANGED = 201,
    STLX_RES_DLRECORD_CARDNO7 = 251,
    STLX_RES_KVX_DOWNLOAD = 401,
    STLX_RES_KVX_UPLOAD = 402,
    STLX_RES_KVX_DELETE = 403,
    STLX_RES_KVX_INIT = 404,
    STLX_RES_KVX_PUSH = 405
} STLX_RESULT_TYPE;

#pragma pack(push, 1)

/* ---- argument blocks ---- */

/* User name and terminal communication password, ASCII, zero-filled. */
typedef struct STLX_AUTH_STRU {
    char UserName[12];
    char Password[12];
} STLX_AUTH_STRU;

/* Employee id (5 bytes, big-endian) and a finger number or backup code (255 = every template). */
typedef struct STLX_EMPLOYEE_KEY_STRU {
    uint8_t EmployeeId[5];
    uint8_t Backup;
} STLX_EMPLOYEE_KEY_STRU;

/* DelType 0 = delete the records, 1 = clear the new-record mark, 2 = clear it for Count records. */
typedef struct STLX_DEL_RECORD_STRU {
    uint8_t DelType;
    uint8_t Pad[3];
    int32_t Count;
} STLX_DEL_RECORD_STRU;

/* Employee id "FFFFFFFFFF" = all employees; times are big-endian terminal seconds since 2000-01-02. */
typedef struct STLX_RECORD_QUERY_STRU {
    uint8_t EmployeeId[5];
    uint8_t StartTime[4];
    uint8_t EndTime[4];
} STLX_RECORD_QUERY_STRU;

typedef struct STLX_RECORD_QUERY_VER4_STRU {
    uint8_t EmployeeKey[28];
    uint8_t StartTime[4];
    uint8_t EndTime[4];
} STLX_RECORD_QUERY_VER4_STRU;

/* The terminal's 14-byte attendance record (big-endian fields). */
typedef struct STLX_ATT_RECORD {
    uint8_t EmployeeId[5];
    uint8_t Time[4];
    uint8_t VerifyCode;
    uint8_t StatusCode;
    uint8_t WorkCode[3];
} STLX_ATT_RECORD;

/* The 18-byte T-record: the attendance record, temperature in tenths (0xFFFF none), mask, door byte. */
typedef struct STLX_T_RECORD {
    STLX_ATT_RECORD Record;
    uint8_t Temperature[2];
    uint8_t Mask;
    uint8_t Door;
} STLX_T_RECORD;

typedef struct STLX_BASIC_CFG_STRU {
    uint32_t Password; /* host order, 20 bits used */
    uint8_t PasswordDigits;
    uint8_t SleepTime;
    uint8_t Volume;
    uint8_t Language;
    uint8_t DateFormat;
    uint8_t TimeFormat;
    uint8_t Setting10;
    uint8_t Setting11;
    uint8_t Setting12;
    uint8_t Unused[3];
} STLX_BASIC_CFG_STRU;

typedef struct STLX_BASIC_CFG2_STRU {
    uint8_t Settings[8];
    uint32_t RecordAlarmThreshold; /* host order, 24 bits used */
    uint8_t Settings2[4];
} STLX_BASIC_CFG2_STRU;

typedef struct STLX_BASIC_CFG3_STRU {
    uint8_t Bytes[15];
} STLX_BASIC_CFG3_STRU;

typedef struct STLX_NETCFG_STRU {
    uint8_t Bytes[27]; /* raw; byte 25 is the network mode */
} STLX_NETCFG_STRU;

typedef struct STLX_DEV_EXT_INFO_STRU {
    uint8_t CompanyName[50]; /* 25 UTF-16 characters, big-endian */
    uint8_t Address[100];    /* 50 UTF-16 characters, big-endian */
    uint8_t TaxNumber[15];
    uint8_t Reserved[155];
} STLX_DEV_EXT_INFO_STRU;

typedef struct STLX_PICTURE_KEY_STRU {
    uint8_t EmployeeId[5];
    uint8_t Time[4];
} STLX_PICTURE_KEY_STRU;

/* ---- result payloads ---- */

typedef struct STLX_RET_COMMON_STRU {
    uint32_t MachineId;
    int32_t Result; /* 0 done, -1 refused */
} STLX_RET_COMMON_STRU;

typedef struct STLX_RET_DEV_ONLINE_STRU {
    int32_t DevIdx;
    uint32_t MachineId;
    char Addr[24];
    char Version[8];
    char DevType[8];
    uint32_t DevTypeFlag;
} STLX_RET_DEV_ONLINE_STRU;

typedef struct STLX_RET_DEV_OFFLINE_STRU {
    int32_t DevIdx;
    uint32_t MachineId;
    uint32_t OnlineSeconds;
    char Addr[24];
    char Version[8];
    char DevType[8];
} STLX_RET_DEV_OFFLINE_STRU;

typedef struct STLX_RET_CONNECT_FAIL_STRU {
    int32_t Result;
    char Addr[24];
} STLX_RET_CONNECT_FAIL_STRU;

typedef struct STLX_RET_RECORD_INFO_STRU {
    uint32_t MachineId;
    int32_t UserCount;
    int32_t FingerprintCount;
    int32_t PasswordCount;
    int32_t CardCount;
    int32_t RecordCount;
    int32_t NewRecordCount;
} STLX_RET_RECORD_INFO_STRU;

typedef struct STLX_RET_RECORD_STRU {
    uint32_t MachineId;
    uint8_t NewRecordFlag;
    uint8_t Record[14];
    uint8_t Pad;
    int32_t CurIdx;
    int32_t TotalCnt;
} STLX_RET_RECORD_STRU;

typedef struct STLX_RET_RECORD_VER4_STRU {
    uint32_t MachineId;
    uint8_t NewRecordFlag;
    uint8_t Record[37];
    uint8_t Pad[2];
    int32_t CurIdx;
    int32_t TotalCnt;
} STLX_RET_RECORD_VER4_STRU;

typedef struct STLX_RET_RECORD_CARDNO7_STRU {
    uint32_t MachineId;
    uint8_t NewRecordFlag;
    uint8_t Record[16];
    uint8_t Pad[3];
    int32_t CurIdx;
    int32_t TotalCnt;
} STLX_RET_RECORD_CARDNO7_STRU;

typedef struct STLX_RET_COUNT_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t Count;
} STLX_RET_COUNT_STRU;

typedef struct STLX_RET_QUERY_RECORD_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t Record[14];
    uint8_t Pad[2];
    int32_t CurIdx;
    int32_t TotalCnt;
} STLX_RET_QUERY_RECORD_STRU;

typedef struct STLX_RET_QUERY_RECORD_VER4_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t Record[37];
    uint8_t Pad[3];
    int32_t CurIdx;
    int32_t TotalCnt;
} STLX_RET_QUERY_RECORD_VER4_STRU;

typedef struct STLX_RET_LIVE_RECORD_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t Record[14];
    uint8_t Pad[2];
} STLX_RET_LIVE_RECORD_STRU;

typedef struct STLX_RET_LIVE_RECORD_VER4_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t Record[37];
    uint8_t Pad[3];
} STLX_RET_LIVE_RECORD_VER4_STRU;

typedef struct STLX_RET_LIVE_TRECORD_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t TRecord[18];
    uint8_t Pad[2];
} STLX_RET_LIVE_TRECORD_STRU;

typedef struct STLX_RET_EMPLOYEE_RESULT_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t EmployeeId[8]; /* 5 bytes, then 3 zero bytes */
} STLX_RET_EMPLOYEE_RESULT_STRU;

typedef struct STLX_RET_EMPLOYEE_RESULT_VER4_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t EmployeeKey[28];
} STLX_RET_EMPLOYEE_RESULT_VER4_STRU;

typedef struct STLX_RET_DEV_IDENTIFICATION_STRU {
    uint32_t MachineId;
    int32_t Result;
    char DevType[8];
    uint32_t DevTypeFlag;
} STLX_RET_DEV_IDENTIFICATION_STRU;

typedef struct STLX_RET_BASIC_CFG_STRU {
    uint32_t MachineId;
    int32_t Result;
    char Version[8];
    int32_t Password;
    uint8_t SleepTime;
    uint8_t Volume;
    uint8_t Language;
    uint8_t DateFormat;
    uint8_t TimeFormat;
    uint8_t Setting15;
    uint8_t FlagByte;
    uint8_t ProtocolByte;
} STLX_RET_BASIC_CFG_STRU;

typedef struct STLX_RET_BASIC_CFG2_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t Settings[8];
    int32_t RecordAlarmThreshold;
    uint8_t Settings2[4];
} STLX_RET_BASIC_CFG2_STRU;

typedef struct STLX_RET_TIME_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t Year;
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
} STLX_RET_TIME_STRU;

typedef struct STLX_RET_SET_MACHINE_ID_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint32_t CurMachineId; /* the id the answer carries */
    uint32_t OldMachineId; /* the id the library held */
} STLX_RET_SET_MACHINE_ID_STRU;

/* ---- persons and templates ---- */

/* One person as the library posts it (types 9 and 88 on the families 1 to 32). The main program
 * declares the same 300 bytes; the library posts 308: behind CURP the two raw 4-byte values of
 * family 32 (STLX_RET_PERSON_INFO_Z8_STRU). Uploads of Stlx_ModifyPersonInfo use a 300-byte stride. */
typedef struct STLX_RET_PERSON_INFO_STRU {
    uint32_t MachineId;
    int32_t CurIdx;   /* 1-based number in the download; 0 for a single-person reply (-1: refused) */
    int32_t TotalCnt; /* persons announced for the download; 1 for a single-person reply */
    uint8_t EmployeeId[5];
    uint8_t password_len;
    uint8_t max_password;
    uint8_t Pad1;
    int32_t password; /* 20 bits on the wire */
    uint8_t max_card_id;
    uint8_t Pad2[3];
    uint32_t card_id;
    uint8_t max_EmployeeName;
    uint8_t EmployeeName[64];
    uint8_t DepartmentId;
    uint8_t GroupId;
    uint8_t Mode;
    uint32_t Fp_Status; /* 16 bits on the wire */
    uint8_t Rserved1;
    uint8_t Rserved2;
    uint8_t Special;
    uint8_t EmployeeName2[160]; /* family 16 only */
    uint8_t RFC[13];
    uint8_t CURP[18];
    uint8_t Pad3[2];
} STLX_RET_PERSON_INFO_STRU;

/* The 308 bytes posted and taken by Stlx_ModifyPersonZ8Info: the person's first 298 bytes, then the
 * two raw values of family 32 (their meaning is the terminal's). */
typedef struct STLX_RET_PERSON_INFO_Z8_STRU {
    uint8_t Person[298];
    uint8_t StartValue[4];
    uint8_t EndValue[4];
    uint8_t Pad[2];
} STLX_RET_PERSON_INFO_Z8_STRU;

/* Terminals with version-4 ids (DEV_TYPE_VER_4_NEWID): 28-byte employee key. */
typedef struct STLX_RET_PERSON_INFO_VER4_STRU {
    uint32_t MachineId;
    int32_t CurIdx;
    int32_t TotalCnt;
    uint8_t EmployeeKey[28];
    uint8_t password_len;
    uint8_t max_password;
    uint8_t Pad1[2];
    int32_t password;
    uint8_t max_card_id;
    uint8_t Pad2[3];
    uint32_t card_id;
    uint8_t max_EmployeeName;
    uint8_t EmployeeName[64];
    uint8_t DepartmentId;
    uint8_t GroupId;
    uint8_t Mode;
    uint32_t Fp_Status;
    uint8_t Rserved1;
    uint8_t Rserved2;
    uint8_t Special;
    uint8_t EmployeeName2[160]; /* family 80 only */
    uint8_t RFC[13];
    uint8_t CURP[18];
    uint8_t StartValue[4];
    uint8_t EndValue[4];
    uint8_t Pad3[2];
} STLX_RET_PERSON_INFO_VER4_STRU;

/* Terminals with 7-byte card numbers (DEV_TYPE_FLAG_CARDNO_BYTE_7). */
typedef struct STLX_RET_PERSON_INFO_CARDNO7_STRU {
    uint32_t MachineId;
    int32_t CurIdx;
    int32_t TotalCnt;
    uint8_t EmployeeId[5];
    uint8_t password_len;
    uint8_t max_password;
    uint8_t Pad1;
    int32_t password;
    uint8_t CardNo[7]; /* raw */
    uint8_t EmployeeName[20];
    uint8_t DepartmentId;
    uint8_t GroupId;
    uint8_t Mode;
    uint8_t Pad2[2];
    uint32_t Fp_Status;
    uint8_t Rserved1;
    uint8_t Rserved2;
    uint8_t Special;
    uint8_t Pad3;
} STLX_RET_PERSON_INFO_CARDNO7_STRU;

/* Scheduling terminals (DEV_TYPE_FLAG_SCHEDULING): person with validity dates and a schedule. The
 * main program declares the same record; Stlx_ModifyPersonInfoEx takes arrays of it. */
typedef struct STLX_RET_DLEMPLOYEE_SCHEDULING_INFO_STRU {
    uint32_t MachineId;
    int32_t CurIdx;
    int32_t TotalCnt;
    uint8_t EmployeeId[5];
    uint8_t password_len;
    uint8_t max_password;
    uint8_t Pad1;
    int32_t password;
    uint8_t max_card_id;
    uint8_t Pad2[3];
    uint32_t card_id;
    uint8_t max_EmployeeName;
    uint8_t EmployeeName[20];
    uint8_t DepartmentId;
    uint8_t GroupId;
    uint8_t Mode;
    uint32_t Fp_Status;
    uint8_t Rserved1;
    uint8_t Rserved2;
    uint8_t Special;
    uint8_t start_date[4]; /* raw */
    uint8_t end_date[4];   /* raw */
    uint8_t schedulingID;
    uint8_t start_scheduling_time[2]; /* raw */
    uint8_t end_scheduling_time[2];   /* raw */
} STLX_RET_DLEMPLOYEE_SCHEDULING_INFO_STRU;

/* Fingerprint template (types 4, 5, 46); TemplateLen bytes of Template are used. */
#define STLX_MAX_TEMPLATE 15360
typedef struct STLX_RET_FINGERPRINT_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t EmployeeId[5];
    uint8_t Finger;
    uint8_t Pad[2];
    int32_t TemplateLen;
    uint8_t Template[STLX_MAX_TEMPLATE];
} STLX_RET_FINGERPRINT_STRU;

typedef struct STLX_RET_FINGERPRINT_VER4_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t EmployeeKey[28];
    uint8_t Finger;
    uint8_t Pad[3];
    int32_t TemplateLen;
    uint8_t Template[STLX_MAX_TEMPLATE];
} STLX_RET_FINGERPRINT_VER4_STRU;

/* ---- extended command 0x6C and JSON payloads ---- */

/* T-record download (types 150, 151, 154). */
typedef struct STLX_RET_TRECORD_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t NewRecordFlag;
    uint8_t TRecord[18];
    uint8_t Pad;
    int32_t CurIdx;
    int32_t TotalCnt;
} STLX_RET_TRECORD_STRU;

/* T-record upload (153) and face-template upload (160): the employee id or key in two parts. */
typedef struct STLX_RET_KEY_RESULT_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t KeyHead[4];
    uint32_t KeyTail; /* the fifth id byte (153) or the key's bytes 5-6 (160), raw */
} STLX_RET_KEY_RESULT_STRU;

/* The largest face template or pass-through photo that a download delivers (a longer one is cut),
   and the largest face template that Stlx_UploadFacePictureModule takes. */
#define STLX_MAX_FACE_TEMPLATE 1024000

/* Face template (159, 161): this head, then DataLen template bytes. */
typedef struct STLX_RET_FACE_MODULE_STRU {
    uint32_t MachineId;
    int32_t Result; /* the answer's raw result byte */
    uint8_t KeyHead[4];
    uint32_t KeyTail;
    int32_t DataLen;
} STLX_RET_FACE_MODULE_STRU;

/* One pass-through photo entry (103). */
typedef struct STLX_RET_THROUGH_PHOTO_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t CurIdx;
    int32_t Received;
    uint8_t Entry[22];
    uint8_t Pad[2];
} STLX_RET_THROUGH_PHOTO_STRU;

/* A pass-through photo (105): this head, then DataLen photo bytes. */
typedef struct STLX_RET_THROUGH_PHOTO_DATA_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t RecordId[8];
    int32_t DataLen;
} STLX_RET_THROUGH_PHOTO_DATA_STRU;

typedef struct STLX_RET_VERIFICATION_INFO_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t FormatVersion;
    int32_t DVT;
    int32_t VTL[128];
} STLX_RET_VERIFICATION_INFO_STRU;

/* KVX table page (401; then the page data), upload and delete (402, 403; then Count bytes),
 * initialise (404: the first 12 bytes) and pushed data (405: Records, then the data). */
typedef struct STLX_RET_KVX_PAGE_STRU {
    uint32_t MachineId;
    int32_t Table;
    int32_t Result; /* raw result byte; 0 for pushed data */
    int32_t PageNo;
    int32_t PageSize;
    int32_t Records;
} STLX_RET_KVX_PAGE_STRU;

typedef struct STLX_RET_KVX_COUNT_STRU {
    uint32_t MachineId;
    int32_t Table;
    int32_t Result; /* raw result byte; 0 for pushed data */
    int32_t Count;  /* records (405) or the bytes that follow (402, 403) */
} STLX_RET_KVX_COUNT_STRU;

/* ---- messages, pictures, firmware, log records, UDP search and set-up ---- */

/* Log-record management: selection bytes, operation (0 count, 1 read entries, 3, 4), one further byte. */
typedef struct STLX_LOG_RECORD_REQ_STRU {
    uint8_t Selection[8];
    uint8_t Operation;
    uint8_t Extra;
} STLX_LOG_RECORD_REQ_STRU;

/* Network settings sent by the UDP set-up; addresses are four bytes in dotted order. */
typedef struct STLX_UDP_CFG_STRU {
    uint8_t Ip[4];
    uint8_t Mask[4];
    uint8_t Gateway[4];
    uint8_t Mac[6];
    uint8_t ServerIp[4];
    uint8_t ServerPort[2]; /* big-endian */
    uint8_t NetMode;
    uint8_t Unused[3];
    uint32_t MachineId; /* host order */
    uint8_t Passthrough[4];
    char UserName[12];
    char Password[12];
    int32_t Variant; /* 0: without DNS server and URL, 1: with them; other values are refused */
    uint8_t Dns[4];
    char ServerUrl[100]; /* zero-terminated */
} STLX_UDP_CFG_STRU;

/* Result 49: the set-up's outcome (the id the accepting terminal reported, else the block's id). */
typedef STLX_RET_COMMON_STRU STLX_RET_UDP_SET_DEV_CONFIG_STRU;

/* One terminal found by the UDP search. */
typedef struct STLX_UDP_SEARCH_SLOT {
    uint8_t Answer[168]; /* body of the terminal's answer, at most 168 bytes kept */
    uint32_t Zero;
    uint32_t TerminalId;
    uint32_t AnswerLength; /* length of the answer's body as it arrived */
} STLX_UDP_SEARCH_SLOT;

/* Result 48: Count slots follow (the payload is 4 + Count * 180 bytes). */
typedef struct STLX_RET_UDP_SEARCH_STRU {
    int32_t Count;
    STLX_UDP_SEARCH_SLOT Slots[100];
} STLX_RET_UDP_SEARCH_STRU;

/* Results 22 (upload progress) and 83 (firmware state). */
typedef struct STLX_RET_UPLOADFILE_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t FileSize;
    int32_t BytesSent;
} STLX_RET_UPLOADFILE_STRU;

typedef struct STLX_RET_UPLOADFILE_STATUS_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t State0;
    int32_t State1;
} STLX_RET_UPLOADFILE_STATUS_STRU;

/* Result 90, one per log entry or per operation. */
typedef struct STLX_RET_LOG_RECORD_STRU {
    uint32_t MachineId;
    int32_t Operation;
    int32_t Result;
    int32_t Value;
    int32_t Count;   /* count, or the total of a read */
    int32_t EntryNo; /* from 1 */
    uint8_t Entry[13];
    uint8_t Pad[3];
} STLX_RET_LOG_RECORD_STRU;

/* Results 12-17, 20, 34-36: Length message bytes follow the 12-byte head. */
typedef struct STLX_RET_MESSAGE_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t Length;
} STLX_RET_MESSAGE_STRU;

/* Result 16. */
typedef struct STLX_RET_MSGDEL_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t MessageNo;
    uint8_t Pad[3];
} STLX_RET_MSGDEL_STRU;

/* Result 155: picture count of terminals with one-byte picture commands. */
typedef struct STLX_RET_TRECORD_PICTURE_NUMBER_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t Count;
    int32_t RecordType;
} STLX_RET_TRECORD_PICTURE_NUMBER_STRU;

/* Result 92: one picture head (32-byte heads on version-4 terminals). */
typedef struct STLX_RET_PICTURE_HEAD_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t CurIdx;
    int32_t TotalCnt;
    uint8_t Key[9];
    uint8_t Pad[3];
} STLX_RET_PICTURE_HEAD_STRU;

typedef struct STLX_RET_PICTURE_HEAD_VER4_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t CurIdx;
    int32_t TotalCnt;
    uint8_t Head[32];
} STLX_RET_PICTURE_HEAD_VER4_STRU;

/* Result 156. */
typedef struct STLX_RET_TRECORD_PICTURE_HEAD_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t Head[16];
    int32_t CurIdx;
    int32_t TotalCnt;
} STLX_RET_TRECORD_PICTURE_HEAD_STRU;

/* Results 93 and 157: Length picture bytes follow the head. */
typedef struct STLX_RET_PICTURE_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t Length;
    uint8_t Key[9];
    uint8_t Pad[3];
} STLX_RET_PICTURE_STRU;

typedef struct STLX_RET_PICTURE_VER4_STRU {
    uint32_t MachineId;
    int32_t Result;
    int32_t Length;
    uint8_t Key[32];
} STLX_RET_PICTURE_VER4_STRU;

typedef struct STLX_RET_TRECORD_PICTURE_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t Key0to3[4];
    uint8_t Key4to7[4];
    int32_t Key8;
    int32_t Length;
} STLX_RET_TRECORD_PICTURE_STRU;

/* Results 94 and 158 (40 bytes with the 32-byte key of version-4 terminals). */
typedef struct STLX_RET_PICTURE_DEL_STRU {
    uint32_t MachineId;
    int32_t Result;
    uint8_t Key[9];
    uint8_t Pad[3];
} STLX_RET_PICTURE_DEL_STRU;

#pragma pack(pop)

/* ---- life cycle and service ----
 * Stlx_Start and Stlx_Start_With_Param (mode 0: server on port, 0 taking any free port; 1: client mode)
 * return the handle, or NULL when the port cannot be bound or a thread cannot start. Stlx_Stop returns
 * once the manager is down, within a second whatever the terminals do, and frees the handle.
 * Stlx_Update returns the oldest result's payload length (with its index and type), 0 when none waits,
 * -n when the payload needs n bytes (it stays first) and -1 for bad arguments. Stlx_GetResultEvent
 * returns a descriptor (an eventfd the library owns; -1 for a bad handle) that is readable once a
 * result waits and until Stlx_Update has found the queue empty: a host watches it for reading instead
 * of polling, never reads or closes it, and stops watching before Stlx_Stop. Stlx_Get_Service_Port
 * returns the bound port (-1 in client mode), Stlx_Find_DevIdx_By_MachineId the index or -1, and
 * Stlx_Version / Stlx_Version2 the version; the other service exports with a result return 1 when done
 * or queued and -1 for a bad handle or argument.
 * Results that come without a command: 2 online and 3 offline, 19 changed counters (the 4-second poll),
 * 86 a repeated identification, 201 a changed DevTypeFlag, 54 and 152 records pushed by terminals,
 * 95 a special status, 405 pushed table data; 200 a failed STlx_ClientConnect (index -1); 48 and 49
 * the UDP search and set-up (index 0).
 * Stlx_Img2FingerPrint returns 0 (3: no scanner library, 4: an unreadable image or a flag other than
 * DEV_TYPE_FLAG_FP_LEN_338), Stlx_bmp_rotate_180 0 or -1; Stlx_UploadFingerPrint_img returns as
 * Stlx_UploadFingerPrint, or -(code + 10) when the image gives no template, and posts 5. */

STLX_API void Stlx_Init(void);
STLX_API int Stlx_Version(void);
STLX_API const char *Stlx_Version2(void);
STLX_API STLX_HANDLE Stlx_Start(void);
STLX_API STLX_HANDLE Stlx_Start_With_Param(int mode, int port);
STLX_API int Stlx_Get_Service_Port(STLX_HANDLE h);
STLX_API void Stlx_Stop(STLX_HANDLE h);
STLX_API void Stlx_SetSdkConfig(STLX_HANDLE h, int autoDownload, int recordFlag, int logFile);
STLX_API int Stlx_Set_Connect_Authentication(STLX_HANDLE h, const STLX_AUTH_STRU *auth);
STLX_API int Stlx_Find_DevIdx_By_MachineId(STLX_HANDLE h, uint32_t machineId);
STLX_API int Stlx_Update(STLX_HANDLE h, int *devIdx, int *resultType, char *buffer, int bufferSize);
STLX_API int Stlx_GetResultEvent(STLX_HANDLE h);
STLX_API int STlx_ClientConnect(STLX_HANDLE h, const char *ip, int port);
STLX_API int STlx_ClientDisconnect(STLX_HANDLE h, int i);
STLX_API int STlx_Udp_Search_Dev(STLX_HANDLE h);
STLX_API int STlx_Udp_Set_Dev_Config(STLX_HANDLE h, const void *config168);
/* Where the UDP search and set-up are sent (default 255.255.255.255, port 5050) and the local port the
 * terminals answer to (default 5060; 0 lets the system choose). 1, or -1 for a bad handle or value. */
STLX_API int Stlx_SetUdpSearchTarget(STLX_HANDLE h, const char *address, int targetPort, int localPort);
STLX_API int Stlx_Img2FingerPrint(const char *imagePath, const char *secondImagePath, uint8_t *template338, int templateFlag);
STLX_API int Stlx_UploadFingerPrint_img(STLX_HANDLE h, int i, const uint8_t *employeeKey, int finger, const char *imagePath,
                                        const char *secondImagePath);
STLX_API int Stlx_bmp_rotate_180(const char *path);

/* ---- record commands ----
 * Each returns 1 when queued, -1 for a bad handle, index or argument, and -2 (the two downloads) when
 * the command could not be copied. The downloads post one 1 per record (71 for new records, 251 on
 * terminals with 7-byte card numbers, 150 / 151 on T-record terminals) with its running number and the
 * total; Stlx_GetRecordInfoStatus posts 70 with the counters; Stlx_DeleteRecordInfo 33; the queries by
 * employee and time 68 (the number found) and one 69 per record; the uploads 87. */

STLX_API int Stlx_DownloadAllRecords(STLX_HANDLE h, int i);
STLX_API int Stlx_DownloadAllNewRecords(STLX_HANDLE h, int i);
STLX_API int Stlx_GetRecordInfoStatus(STLX_HANDLE h, int i);
STLX_API int Stlx_DeleteRecordInfo(STLX_HANDLE h, int i, const STLX_DEL_RECORD_STRU *del);
STLX_API int Stlx_GetRecordNumByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_STRU *query);
STLX_API int Stlx_DownloadRecordByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_STRU *query);
STLX_API int Stlx_GetRecordNumByEmployeeIdAndTime_VER_4_NEWID(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_VER4_STRU *query);
STLX_API int Stlx_DownloadRecordByEmployeeIdAndTime_VER_4_NEWID(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_VER4_STRU *query);
STLX_API int Stlx_UploadRecord(STLX_HANDLE h, int i, const STLX_ATT_RECORD *record);
STLX_API int Stlx_UploadRecord_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *record37);

/* ---- persons and templates ----
 * Each returns 1 when queued, -1 for a bad handle, index or argument (an upload takes 1 to 255 persons;
 * Stlx_ListPersonInfo also refuses a terminal whose person family is not known), and -2 or -3 when
 * memory for the command is short. The lists post one 9 per person (164 on scheduling terminals) with
 * its running number and the total; Stlx_GetOnePersonInfo posts 88; the uploads one result per person
 * under the family's upload type (6, 7, 8, 72 or 89); the deletes 31; the fingerprint download 4 and
 * upload 5; the online enrolment 46 with the scanned template, or 161 with the face template on face
 * terminals (result -1 when the enrolment was abandoned). */

STLX_API int Stlx_ListPersonInfo(STLX_HANDLE h, int i);
STLX_API int Stlx_DownloadEmployeeInfo(STLX_HANDLE h, int i, int value);
STLX_API int Stlx_DownloadEmployee3Info(STLX_HANDLE h, int i, int value);
STLX_API int Stlx_GetOnePersonInfo(STLX_HANDLE h, int i, const uint8_t *employeeId5);
STLX_API int Stlx_GetOnePersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28);
STLX_API int Stlx_GetPersonInfoEx(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key);
STLX_API int Stlx_ModifyPersonInfo(STLX_HANDLE h, int i, const void *persons, int count);
STLX_API int Stlx_ModifyPersonZ8Info(STLX_HANDLE h, int i, const void *persons, int count);
STLX_API int Stlx_ModifyPersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const void *persons, int count);
STLX_API int Stlx_ModifyPersonInfoEx(STLX_HANDLE h, int i, const void *schedulingPersons, int count);
STLX_API int Stlx_UploadEmployeeInfo(STLX_HANDLE h, int i, const void *records, int count);
STLX_API int Stlx_UploadEmployee2Info(STLX_HANDLE h, int i, const void *records, int count);
STLX_API int Stlx_UploadEmployee2UnicodeInfo(STLX_HANDLE h, int i, const void *records, int count);
STLX_API int Stlx_UploadEmployee2UnicodeInfo_CardIdLen7(STLX_HANDLE h, int i, const void *records, int count);
STLX_API int Stlx_UploadEmployee3Info(STLX_HANDLE h, int i, const void *records, int count);
STLX_API int Stlx_UploadEmployee2Z8Info(STLX_HANDLE h, int i, const void *records, int count);
STLX_API int Stlx_DeletePersonInfo(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key);
STLX_API int Stlx_DeletePersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey29);
STLX_API int Stlx_DownloadFingerPrint(STLX_HANDLE h, int i, const uint8_t *employeeId5, int finger);
STLX_API int Stlx_DownloadFingerPrint_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28, int finger);
STLX_API int Stlx_UploadFingerPrint(STLX_HANDLE h, int i, const uint8_t *employeeId5, int finger, const uint8_t *templ,
                                    int length);
STLX_API int Stlx_UploadFingerPrint_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28, int finger,
                                                const uint8_t *templ, int length);
STLX_API int STlx_AddFingerprintOnline(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key);
STLX_API int STlx_AddFingerprintOnline_FacePicture(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key);
STLX_API int STlx_AddFingerprintOnline_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey29);

/* ---- configuration ----
 * Each returns 1 when queued, -1 for a bad handle, index or argument (-2 when Stlx_SetTime or
 * Stlx_RebootDevice could not queue its copy). A Get posts the block it read and a Set {machine id,
 * result}: basic configuration 29 / 30, 37 / 38, 65 / 66 and 73 / 74; network 23 / 24; serial number
 * 25 / 26; time 39 / 21; daylight saving 61 / 62; administrator card 59 / 60; extended information
 * 63 / 64; machine id 84 / 85; service URL 77 / 78; information code 50 / 51; bells 52 / 53; attendance
 * states 55 / 56; status switches 79 / 80 and 81 / 82; periods 42 / 43; groups 44 / 45 and 98 / 99;
 * Wi-Fi 96 / 97; GPRS 100 or 101 / 102. Further: 67 authentication, 83 firmware state
 * (Stlx_UpdateDevStatus), 76 device status, 75 card number, 90 log records, 57 administrator flag
 * cleared, 58 special status, 40 and 41 the initialisations, 18 reboot, 47 door unlock. A result of 0
 * is success, -1 a refusal by the terminal. */

STLX_API int Stlx_GetBasicConfigInfo(STLX_HANDLE h, int i);
STLX_API int Stlx_SetBasicConfigInfo(STLX_HANDLE h, int i, const STLX_BASIC_CFG_STRU *cfg);
STLX_API int Stlx_GetBasicConfigInfo2(STLX_HANDLE h, int i);
STLX_API int Stlx_SetBasicConfigInfo2(STLX_HANDLE h, int i, const STLX_BASIC_CFG2_STRU *cfg);
STLX_API int Stlx_GetBasicConfigInfo3(STLX_HANDLE h, int i);
STLX_API int Stlx_SetBasicConfigInfo3(STLX_HANDLE h, int i, const STLX_BASIC_CFG3_STRU *cfg);
STLX_API int Stlx_GetBasicConfigInfo5(STLX_HANDLE h, int i);
STLX_API int Stlx_SetBasicConfigInfo5(STLX_HANDLE h, int i, const uint8_t *block96);
STLX_API int Stlx_GetNetConfig(STLX_HANDLE h, int i);
STLX_API int Stlx_SetNetConfig(STLX_HANDLE h, int i, const STLX_NETCFG_STRU *cfg);
STLX_API int Stlx_GetSNConfig(STLX_HANDLE h, int i);
STLX_API int Stlx_SetSNConfig(STLX_HANDLE h, int i, const uint8_t *serial16);
STLX_API int Stlx_GetTime(STLX_HANDLE h, int i);
STLX_API int Stlx_SetTime(STLX_HANDLE h, int i, int year, int month, int day, int hour, int minute, int second);
STLX_API int Stlx_GetDSTParam(STLX_HANDLE h, int i);
STLX_API int Stlx_SetDSTParam(STLX_HANDLE h, int i, const uint8_t *block16);
STLX_API int Stlx_GetAdminCardnumberPassword(STLX_HANDLE h, int i);
STLX_API int Stlx_SetAdminCardnumberPassword(STLX_HANDLE h, int i, const uint8_t *data, int length);
STLX_API int Stlx_GetDevExtInfo(STLX_HANDLE h, int i);
STLX_API int Stlx_SetDevExtInfo(STLX_HANDLE h, int i, const STLX_DEV_EXT_INFO_STRU *info);
STLX_API int Stlx_GetMachineId(STLX_HANDLE h, int i);
STLX_API int Stlx_SetMachineId(STLX_HANDLE h, int i, uint32_t newMachineId);
STLX_API int Stlx_GetServiceURL(STLX_HANDLE h, int i);
STLX_API int Stlx_SetServiceURL(STLX_HANDLE h, int i, const uint8_t *block104);
STLX_API int Stlx_GetInfomationCode(STLX_HANDLE h, int i);
STLX_API int Stlx_SetInfomationCode(STLX_HANDLE h, int i, const uint8_t *code, int length);
STLX_API int Stlx_GetBellInfo(STLX_HANDLE h, int i);
STLX_API int Stlx_SetBellInfo(STLX_HANDLE h, int i, int bell, int hour, int minute, int weekdays);
STLX_API int Stlx_GetUserAttendanceStatusInfo(STLX_HANDLE h, int i);
STLX_API int Stlx_SetUserAttendanceStatusInfo(STLX_HANDLE h, int i, const uint8_t *block168);
STLX_API int Stlx_GetStatusSwitch(STLX_HANDLE h, int i, int slot);
STLX_API int Stlx_SetStatusSwitch(STLX_HANDLE h, int i, const uint8_t *block32);
STLX_API int Stlx_GetStatusSwitch_EXT(STLX_HANDLE h, int i, int weekday);
STLX_API int Stlx_SetStatusSwitch_EXT(STLX_HANDLE h, int i, const uint8_t *block44);
STLX_API int Stlx_GetPeriodTime(STLX_HANDLE h, int i, int period);
STLX_API int Stlx_SetPeriodTime(STLX_HANDLE h, int i, const uint8_t *block29);
STLX_API int Stlx_GetTeamInfo(STLX_HANDLE h, int i, int group);
STLX_API int Stlx_SetTeamInfo(STLX_HANDLE h, int i, const uint8_t *block5);
STLX_API int Stlx_GetTeamInfo2(STLX_HANDLE h, int i, int group, int a, int b);
STLX_API int Stlx_SetTeamInfo2(STLX_HANDLE h, int i, const uint8_t *block8);
STLX_API int Stlx_ConnectionAuthentication(STLX_HANDLE h, int i, const STLX_AUTH_STRU *auth);
STLX_API int Stlx_UpdateDevStatus(STLX_HANDLE h, int i);
STLX_API int Stlx_SetDevCurrentStatus(STLX_HANDLE h, int i, const uint8_t *block96);
STLX_API int Stlx_GetCardNo(STLX_HANDLE h, int i);
STLX_API int Stlx_ManageLogRecord(STLX_HANDLE h, int i, const uint8_t *block10);
STLX_API int Stlx_ClearAdministratFlag(STLX_HANDLE h, int i);
STLX_API int Stlx_GetSpecialStatus(STLX_HANDLE h, int i);
STLX_API int Stlx_InitUserArea(STLX_HANDLE h, int i);
STLX_API int Stlx_InitSystem(STLX_HANDLE h, int i);
STLX_API int Stlx_RebootDevice(STLX_HANDLE h, int i);
STLX_API int STlx_ForcedUnlock(STLX_HANDLE h, int i, const uint8_t *block6);
STLX_API int Stlx_GetWIFI_INFO_REQ(STLX_HANDLE h, int i, int selector);
STLX_API int Stlx_SetWIFI_INFO_REQ(STLX_HANDLE h, int i, const uint8_t *block132);
STLX_API int Stlx_GetGPRS_INFO_REQ(STLX_HANDLE h, int i);
STLX_API int Stlx_SetGPRS_INFO_REQ(STLX_HANDLE h, int i, const uint8_t *block108);
STLX_API int Stlx_SetGPRS_INFO_REQ2(STLX_HANDLE h, int i, const uint8_t *block80);

/* ---- messages, pictures, firmware ----
 * Each returns 1 when queued, -1 for a bad handle, index or argument, and -2 (messages, the file upload)
 * when the command could not be copied. Stlx_UploadFile posts one 22 per piece with the bytes sent so
 * far; messages post 12 / 13 / 34 read, 14 / 15 / 35 added (by text coding and id form), 16 deleted,
 * 17 / 20 / 36 the heads; pictures 91 their number, one 92 per head, 93 the picture, 94 deleted, and on
 * T-record terminals 155, 156, 157 and 158 in their place. */

STLX_API int Stlx_UploadFile(STLX_HANDLE h, int i, int value, const char *fileName, const uint8_t *data, int size);
STLX_API int Stlx_MsgGetByIdx(STLX_HANDLE h, int i, int messageNo);
STLX_API int Stlx_MsgDelByIdx(STLX_HANDLE h, int i, int messageNo);
STLX_API int Stlx_MsgAddNew(STLX_HANDLE h, int i, const uint8_t *message, int length);
STLX_API int Stlx_MsgGetAllHead(STLX_HANDLE h, int i);
STLX_API int Stlx_GetPictureNumber(STLX_HANDLE h, int i);
STLX_API int Stlx_GetPictureAllHeadInfo(STLX_HANDLE h, int i);
STLX_API int Stlx_GetTRecordNumberByType(STLX_HANDLE h, int i, const uint8_t *block4);
STLX_API int Stlx_GetTRecordByType(STLX_HANDLE h, int i, const uint8_t *block4);
STLX_API int Stlx_GetPictureByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_PICTURE_KEY_STRU *key);
STLX_API int Stlx_GetPictureByTRecordIdType(STLX_HANDLE h, int i, const STLX_PICTURE_KEY_STRU *key);
STLX_API int Stlx_GetPictureByEmployeeIdAndTime_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *key32);
STLX_API int Stlx_DelPictureByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_PICTURE_KEY_STRU *key);
STLX_API int Stlx_DelPictureByTRecordIdType(STLX_HANDLE h, int i, const STLX_PICTURE_KEY_STRU *key);
STLX_API int Stlx_DelPictureByEmployeeIdAndTime_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *key32);

/* ---- extended command 0x6C and JSON ----
 * Each returns 1 when queued and -1 for a bad handle, index or argument (a face template longer than
 * STLX_MAX_FACE_TEMPLATE among them); Stlx_KVX_Upload_Common and Stlx_KVX_Delete_Common return how many
 * records the table takes per packet once queued (0: it takes none). T-records post one 150 / 151 per
 * record, 153 the upload, one 154 per record found; face templates 159 (161 during an online
 * enrolment) and 160 the upload; pass-through photos one 103 per entry, 104 deleted, 105 the photo;
 * verification 162 / 163; KVX tables one 401 per page, 402 upload, 403 delete, 404 initialise; the JSON
 * command 106 with the answer's text. */

STLX_API int Stlx_TM_DownloadAllRecords(STLX_HANDLE h, int i);
STLX_API int Stlx_TM_DownloadAllNewRecords(STLX_HANDLE h, int i);
STLX_API int Stlx_TM_UploadRecord(STLX_HANDLE h, int i, const STLX_T_RECORD *record);
STLX_API int Stlx_TM_DownloadRecordByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_STRU *query);
STLX_API int Stlx_DownloadFacePictureModule(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key);
STLX_API int Stlx_UploadFacePictureModule(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key, const uint8_t *data,
                                          int length);
STLX_API int Stlx_ThroughPhoto_list_REQ(STLX_HANDLE h, int i, const uint8_t *block13);
STLX_API int Stlx_ThroughPhoto_delete_by_recid_REQ(STLX_HANDLE h, int i, const uint8_t *recordId8);
STLX_API int Stlx_ThroughPhoto_Download_by_recid_REQ(STLX_HANDLE h, int i, const uint8_t *recordId8);
STLX_API int Stlx_GetVerificationInfo(STLX_HANDLE h, int i);
STLX_API int Stlx_SetVerificationInfo(STLX_HANDLE h, int i, int verificationType, int value);
STLX_API int Stlx_KVX_Download_Common(STLX_HANDLE h, int i, int table);
STLX_API int Stlx_KVX_Upload_Common(STLX_HANDLE h, int i, int table, int count, const uint8_t *data, int length);
STLX_API int Stlx_KVX_Delete_Common(STLX_HANDLE h, int i, int table, int count, const uint8_t *data, int length);
STLX_API int Stlx_KVX_Init_Common(STLX_HANDLE h, int i, int table);
STLX_API int Stlx_cmd_json(STLX_HANDLE h, int i, const char *text, int length);

#ifdef __cplusplus
}

static_assert(sizeof(STLX_AUTH_STRU) == 24);
static_assert(sizeof(STLX_DEL_RECORD_STRU) == 8);
static_assert(sizeof(STLX_RECORD_QUERY_STRU) == 13 && sizeof(STLX_RECORD_QUERY_VER4_STRU) == 36);
static_assert(sizeof(STLX_ATT_RECORD) == 14 && sizeof(STLX_T_RECORD) == 18);
static_assert(sizeof(STLX_BASIC_CFG_STRU) == 16 && sizeof(STLX_BASIC_CFG2_STRU) == 16);
static_assert(sizeof(STLX_DEV_EXT_INFO_STRU) == 320);
static_assert(sizeof(STLX_RET_DEV_ONLINE_STRU) == 52 && sizeof(STLX_RET_DEV_OFFLINE_STRU) == 52);
static_assert(sizeof(STLX_RET_CONNECT_FAIL_STRU) == 28 && sizeof(STLX_RET_RECORD_INFO_STRU) == 28);
static_assert(sizeof(STLX_RET_RECORD_STRU) == 28 && sizeof(STLX_RET_RECORD_VER4_STRU) == 52);
static_assert(sizeof(STLX_RET_RECORD_CARDNO7_STRU) == 32);
static_assert(sizeof(STLX_RET_QUERY_RECORD_STRU) == 32 && sizeof(STLX_RET_QUERY_RECORD_VER4_STRU) == 56);
static_assert(sizeof(STLX_RET_LIVE_RECORD_STRU) == 24 && sizeof(STLX_RET_LIVE_RECORD_VER4_STRU) == 48);
static_assert(sizeof(STLX_RET_LIVE_TRECORD_STRU) == 28);
static_assert(sizeof(STLX_RET_EMPLOYEE_RESULT_STRU) == 16 && sizeof(STLX_RET_EMPLOYEE_RESULT_VER4_STRU) == 36);
static_assert(sizeof(STLX_RET_DEV_IDENTIFICATION_STRU) == 20 && sizeof(STLX_RET_BASIC_CFG_STRU) == 28);
static_assert(sizeof(STLX_RET_BASIC_CFG2_STRU) == 24 && sizeof(STLX_RET_TIME_STRU) == 32);
static_assert(sizeof(STLX_RET_PERSON_INFO_STRU) == 300 && sizeof(STLX_RET_PERSON_INFO_Z8_STRU) == 308);
static_assert(sizeof(STLX_RET_PERSON_INFO_VER4_STRU) == 332 && sizeof(STLX_RET_PERSON_INFO_CARDNO7_STRU) == 64);
static_assert(sizeof(STLX_RET_DLEMPLOYEE_SCHEDULING_INFO_STRU) == 76);
static_assert(sizeof(STLX_RET_FINGERPRINT_STRU) == 15380 && sizeof(STLX_RET_FINGERPRINT_VER4_STRU) == 15404);
static_assert(sizeof(STLX_RET_TRECORD_STRU) == 36 && sizeof(STLX_RET_KEY_RESULT_STRU) == 16);
static_assert(sizeof(STLX_RET_FACE_MODULE_STRU) == 20 && sizeof(STLX_RET_THROUGH_PHOTO_STRU) == 40);
static_assert(sizeof(STLX_RET_THROUGH_PHOTO_DATA_STRU) == 20 && sizeof(STLX_RET_VERIFICATION_INFO_STRU) == 528);
static_assert(sizeof(STLX_RET_KVX_PAGE_STRU) == 24 && sizeof(STLX_RET_KVX_COUNT_STRU) == 16);

static_assert(sizeof(STLX_LOG_RECORD_REQ_STRU) == 10 && sizeof(STLX_UDP_CFG_STRU) == 168);
static_assert(sizeof(STLX_UDP_SEARCH_SLOT) == 180 && sizeof(STLX_RET_UDP_SEARCH_STRU) == 18004);
static_assert(sizeof(STLX_RET_UPLOADFILE_STRU) == 16 && sizeof(STLX_RET_LOG_RECORD_STRU) == 40);
static_assert(sizeof(STLX_RET_MESSAGE_STRU) == 12 && sizeof(STLX_RET_MSGDEL_STRU) == 12);
static_assert(sizeof(STLX_RET_PICTURE_HEAD_STRU) == 28 && sizeof(STLX_RET_PICTURE_HEAD_VER4_STRU) == 48);
static_assert(sizeof(STLX_RET_TRECORD_PICTURE_HEAD_STRU) == 32 && sizeof(STLX_RET_TRECORD_PICTURE_NUMBER_STRU) == 16);
static_assert(sizeof(STLX_RET_PICTURE_STRU) == 24 && sizeof(STLX_RET_PICTURE_VER4_STRU) == 44);
static_assert(sizeof(STLX_RET_TRECORD_PICTURE_STRU) == 24 && sizeof(STLX_RET_PICTURE_DEL_STRU) == 20);
#endif

#endif
