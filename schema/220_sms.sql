-- The SMS function's account state and defaults (one row, sms_Params), the
-- history of the tariffs and sender names the account has had
-- (sms_TariffHist; the current tariff is the highest smst_Id) and the SMS
-- categories (sl_KategorieSMS). The seeded rows stand until the SMS service
-- first reports the account. The four limit columns of a tariff are
-- smallint: they are read as 16-bit integers.
CREATE TABLE sms_Params (
  sms_Id int NOT NULL,
  sms_Active bit NOT NULL,
  sms_LastRefresh datetime NULL,
  sms_TariffName nvarchar(100) NULL,
  sms_CurrentBalance int NOT NULL,
  sms_ExpirationDate datetime NULL,
  sms_DiacriticsAllowed bit NOT NULL,
  sms_CharactersInMessagePart int NOT NULL,
  sms_CharactersInMessagePartWithDiactricts int NOT NULL,
  sms_MessagePartLimit int NOT NULL,
  sms_MessagePartLimitWithDiactricts int NOT NULL,
  sms_CustomSenderAllowed bit NOT NULL,
  sms_ActivationDenialReason nvarchar(max) NULL,
  sms_ActivationStatus int NULL,
  sms_ActiveCustomSenderName nvarchar(11) NULL,
  sms_MostRecentCustomSenderName nvarchar(11) NULL,
  sms_Diacriticts bit NOT NULL,
  sms_FlashMessages bit NOT NULL,
  sms_CategoryId int NULL,
  sms_SendIntervalSec int NOT NULL,
  sms_PackageSize int NOT NULL,
  CONSTRAINT PK_sms_Params PRIMARY KEY (sms_Id),
  CONSTRAINT CK_sms_Params_PackageSize CHECK (sms_PackageSize >= 1),
  CONSTRAINT CK_sms_Params_SendInterval CHECK (sms_SendIntervalSec >= 0)
);
INSERT INTO sms_Params (sms_Id, sms_Active, sms_LastRefresh, sms_TariffName, sms_CurrentBalance, sms_ExpirationDate,
  sms_DiacriticsAllowed, sms_CharactersInMessagePart, sms_CharactersInMessagePartWithDiactricts, sms_MessagePartLimit,
  sms_MessagePartLimitWithDiactricts, sms_CustomSenderAllowed, sms_Diacriticts, sms_FlashMessages, sms_CategoryId,
  sms_SendIntervalSec, sms_PackageSize)
  VALUES (1, 0, NULL, N'STANDARD', 0, NULL, 0, 160, 70, 6, 6, 0, 0, 0, NULL, 0, 50);
INSERT INTO host_RekordParametrow (hrp_Rodzaj, hrp_Tabela) VALUES (296, N'sms_Params');

CREATE TABLE sms_TariffHist (
  smst_Id int NOT NULL,
  smst_TariffName nvarchar(100) NULL,
  smst_SenderName nvarchar(11) NULL,
  smst_DiacriticsAllowed bit NOT NULL,
  smst_MaxCharacters smallint NOT NULL,
  smst_MaxCharactersWithDiacritics smallint NOT NULL,
  smst_MaxParts smallint NOT NULL,
  smst_MaxPartsWithDiacritics smallint NOT NULL,
  CONSTRAINT PK_sms_TariffHist PRIMARY KEY (smst_Id)
);
INSERT INTO sms_TariffHist (smst_Id, smst_TariffName, smst_SenderName, smst_DiacriticsAllowed, smst_MaxCharacters,
  smst_MaxCharactersWithDiacritics, smst_MaxParts, smst_MaxPartsWithDiacritics)
  VALUES (1, N'STANDARD', N'', 0, 160, 70, 6, 6);

CREATE TABLE sl_KategorieSMS (
  slks_Id int NOT NULL,
  slks_CategoryName nvarchar(50) NOT NULL,
  slks_Active bit NOT NULL,
  CONSTRAINT PK_sl_KategorieSMS PRIMARY KEY (slks_Id)
);
