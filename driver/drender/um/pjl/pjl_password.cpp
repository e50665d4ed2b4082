// Password fields of the PJL header: the user-interface decipherment of
// stored passwords and the encipherment for the device with the key of the
// device family.
#include "pjl_internal.h"

#include "cipher/cipher.h"
#include "cipher/secure.h"
#include "cipher/ui_cipher.h"
#include "datafile/datafile.h"

namespace pjl {
namespace {

// The device families of the series and the key each is sent with. These
// are model data of the sample series (key ids of the key file VLMDRVXK.DAT);
// a rendering core may hand its own tables through PjlJob.
const PjlCodeNameRow kAesCodeNames[] = {
    {"QX380-2", 1, 3},
    {"QX450-2", 2, 3},
    {"QX550-2", 3, 4},
    {"QXFAM-A", 4, 0},
    {nullptr, 0, 0},
};
const PjlCodeNameRow kDesCodeNames[] = {
    {"QX380-2", 1, 1},
    {"QX450-2", 2, 1},
    {"QX550-2", 3, 5},
    {nullptr, 0, 0},
};

const DWORD kDeviceKeySize = 73;

// The keyword of the machine the user selected (installed option "OpMachine").
const char* SelectedMachine(const PjlJob* job) {
  if (!job->deviceOptions || !job->devOption) return nullptr;
  const DeviceOptionRow* row = FindDeviceOption(job->deviceOptions, "OpMachine");
  if (!row || row->index < 0 || row->index >= DEVOPTION_MAX_OPTIONS) return nullptr;
  DWORD choice = job->devOption->OptionIndex[row->index];
  const OptionRecord* value = OptionRowAt(row->values, int(choice));
  return value && value->keyword[0] ? value->keyword : nullptr;
}

// Whether the job has the key file's keys; noted on the job when it has not,
// since the caller needs one.
bool HaveKeys(const PjlJob* job) {
  if (job->keys && CipherKeys_IsValid(job->keys)) return true;
  job->keysMissing = TRUE;
  return false;
}

// Whether a value to be sent enciphered can be: with the key file's keys,
// noted on the job when it has not them. An empty value hides nothing and
// needs no key: without the key file it goes out empty (a field marked /OMIT
// is left out) instead of failing the job.
bool CanEncipher(const PjlJob* job, const BYTE* value) {
  if (value[0] == 0 && !(job->keys && CipherKeys_IsValid(job->keys))) return false;
  return HaveKeys(job);
}

UIEncryptionSetting UiSetting(const PjlJob* job) {
  return UIEncryptionSetting{job->uiEncryption.mode, job->uiEncryption.encKeyId, job->uiEncryption.modelId};
}

}  // namespace
}  // namespace pjl

using namespace pjl;

INT PJL_DecryptPassword(const PjlJob* job, BYTE* buffer, LONG storedLength, DWORD bufferSize) {
  if (!job || !buffer || bufferSize == 0) return 0;
  const UIEncryptionSetting setting = UiSetting(job);
  if (setting.mode != 0 && storedLength > 0 && !HaveKeys(job)) {
    SecureZero(buffer, bufferSize);
    return 0;
  }
  return UiCipher_DecryptPassword(job->keys, &setting, buffer, storedLength, bufferSize);
}

INT PJL_DecryptCacheText(const PjlJob* job, BYTE* buffer, LONG storedLength, DWORD bufferSize) {
  if (!job || !buffer || bufferSize == 0) return 0;
  const UIEncryptionSetting setting = UiSetting(job);
  if (setting.mode != 0 && storedLength > 0 && !HaveKeys(job)) {
    SecureZero(buffer, bufferSize);
    return 0;
  }
  return UiCipher_DecryptCacheText(job->keys, &setting, buffer, storedLength, bufferSize);
}

namespace {

// The identifier pair of the AES or DES table for the job's machine.
void SelectKey(const PjlJob* job, BOOL aes, LONG* keyId, LONG* modelId) {
  LONG id = job && job->templates ? job->templates->encKeyId : 1;
  LONG model = job && job->templates ? job->templates->modelId : 0;
  const char* machine = job ? SelectedMachine(job) : nullptr;
  if (machine) {
    const char* codeName = machine;
    const DeviceDescription* desc = job->desc;
    for (LONG m = 0; desc && desc->MachineList && m < desc->MachineCount && desc->MachineList[m].name[0]; ++m) {
      const MachineRow& row = desc->MachineList[m];
      if (!EqualNoCase(row.name, machine)) continue;
      for (LONG i = 0; row.items && i < row.itemCount && row.items[i].key[0]; ++i) {
        if (strncasecmp(row.items[i].key, "EncryptionKey", 13) == 0) {
          codeName = row.items[i].value;
          break;
        }
      }
      break;
    }
    const PjlCodeNameRow* table = aes ? (job->aesCodeNames ? job->aesCodeNames : kAesCodeNames)
                                      : (job->desCodeNames ? job->desCodeNames : kDesCodeNames);
    for (const PjlCodeNameRow* row = table; row->codeName; ++row) {
      if (EqualNoCase(row->codeName, codeName)) {
        id = row->keyId;
        model = row->modelId;
        break;
      }
    }
  }
  if (keyId) *keyId = id;
  if (modelId) *modelId = model;
}

}  // namespace

void PJL_SelectKeyAES(const PjlJob* job, LONG* keyId, LONG* modelId) { SelectKey(job, TRUE, keyId, modelId); }
void PJL_SelectKeyDES(const PjlJob* job, LONG* keyId, LONG* modelId) { SelectKey(job, FALSE, keyId, modelId); }

DWORD PJL_EncryptValue(const PjlJob* job, int cipher, BYTE* value, DWORD limit) {
  if (!job || !value) return 0;
  (void)cipher;  // the model, not the placeholder's word, decides the cipher
  BYTE machine = job->desc ? job->desc->MachineEncryption : 0;
  DWORD result = 0;
  if (machine == 1) {
    LONG keyId = 1, modelId = 0;
    PJL_SelectKeyAES(job, &keyId, &modelId);
    BYTE deviceKey[kDeviceKeySize + 1] = {};
    const char* keyText = nullptr;
    const DevOption* opt = job->devOption;
    if (job->desc->EncryptionKey && opt && opt->EncryptionKey != 0 && opt->EncryptionKeyLen > 0) {
      std::memcpy(deviceKey, opt->EncryptionKeyData, kDeviceKeySize);
      PJL_DecryptPassword(job, deviceKey, opt->EncryptionKeyLen, kDeviceKeySize);
      if (deviceKey[0]) {
        keyText = reinterpret_cast<const char*>(deviceKey);
        keyId = 0;
      }
    }
    if (keyText || CanEncipher(job, value))
      result = DWORD(EncryptPasswordAES(job->keys, keyText, value, limit, keyId, modelId));
    SecureZero(deviceKey, sizeof deviceKey);
  } else if (machine == 2) {
    LONG keyId = 1, modelId = 0;
    PJL_SelectKeyDES(job, &keyId, &modelId);
    if (CanEncipher(job, value)) result = DWORD(EncryptPasswordDES(job->keys, limit, keyId, modelId, value));
  } else {
    return DWORD(strnlen(reinterpret_cast<const char*>(value), limit ? limit : 1));
  }
  if (result == 0) SecureZero(value, limit);
  if (result > 0 && result < limit) value[result] = 0;
  return result;
}

PjlUiEncryption PJL_ReadUiEncryption(DataFile* file) {
  PjlUiEncryption setting{0, 1, 0};
  DWORD entry = file ? DataFile_FindEntry(file, "UI_Encryption") : 0;
  VpdEntryHeader head{};
  VpdListHeader list{};
  DWORD table = 0;
  if (!entry || !DataFile_ReadEntry(file, entry, &head) || !DataFile_ReadListHeader(file, entry + DWORD(sizeof head), &list) ||
      !DataFile_ReadDword(file, list.indexOffset, &table))
    return setting;
  VpdKeyValueHeader kv{};
  if (DataFile_Read(file, &kv, sizeof kv, table) != LONG(sizeof kv)) return setting;
  const DWORD rowSize = DWORD(sizeof(VpdKeyValueRow64));
  DWORD rows = DataFile_BoundCount(file, kv.rowCount, rowSize);
  for (DWORD r = 0; r < rows; ++r) {
    VpdKeyValueRow64 row{};
    if (DataFile_Read(file, &row, sizeof row, kv.rowsOffset + r * rowSize) != LONG(sizeof row)) break;
    char key[sizeof row.key + 1] = {}, value[sizeof row.value + 1] = {};
    std::memcpy(key, row.key, sizeof row.key);
    std::memcpy(value, row.value, sizeof row.value);
    if (EqualNoCase(key, "Encryption")) {
      setting.mode = EqualNoCase(value, "AES") ? 2 : EqualNoCase(value, "DES") ? 1 : 0;
    } else if (EqualNoCase(key, "EncKeyID")) {
      LONG v = DataFile_ParseInt(value);
      if (v > 0) setting.encKeyId = v;
    } else if (EqualNoCase(key, "ModelID")) {
      LONG v = DataFile_ParseInt(value);
      if (v > 0) setting.modelId = v;
    }
  }
  return setting;
}
