-- The SMS messages (sms_Messages): drafts (status 1), waiting in the outbox
-- (2 and 7) and sent (3 to 6). smsm_Guid is the message's id at the SMS
-- service, given at its first send; smsm_Resend tells a later send to reuse
-- it. smsm_ClientAddressId holds the recipient's address-book type.
CREATE TABLE sms_Messages (
  smsm_Id int NOT NULL,
  smsm_Guid varchar(36) NULL,
  smsm_Content nvarchar(max) NOT NULL DEFAULT N'',
  smsm_Characters int NOT NULL DEFAULT 0,
  smsm_Parts int NOT NULL DEFAULT 0,
  smsm_Diacritics bit NOT NULL DEFAULT 0,
  smsm_Flash bit NOT NULL DEFAULT 0,
  smsm_CategoryId int NULL,
  smsm_Remarks nvarchar(max) NULL,
  smsm_ScheduledSend datetime NULL,
  smsm_CurrentStatus int NOT NULL DEFAULT 1,
  smsm_Created datetime NOT NULL,
  smsm_CreatorId int NOT NULL,
  smsm_Modified datetime NULL,
  smsm_ModifierId int NULL,
  smsm_Submitted datetime NULL,
  smsm_SubmitterId int NULL,
  smsm_Sent datetime NULL,
  smsm_Delivered datetime NULL,
  smsm_LastError nvarchar(max) NULL,
  smsm_Resend bit NOT NULL DEFAULT 0,
  smsm_TariffId int NOT NULL DEFAULT 0,
  smsm_CheckStatusCount int NOT NULL DEFAULT 0,
  smsm_LastCheckStatus datetime NULL,
  smsm_MinuteDiffCheckSend int NOT NULL DEFAULT 0,
  smsm_TemplateId int NULL,
  smsm_ObjectId int NULL,
  smsm_ObjectType int NULL,
  smsm_ClientId int NULL,
  smsm_ClientAddressId int NULL,
  smsm_ClientType int NULL,
  smsm_ClientPhoneId int NULL,
  smsm_ClientPhoneNo nvarchar(40) NOT NULL DEFAULT N'',
  CONSTRAINT PK_sms_Messages PRIMARY KEY (smsm_Id),
  CONSTRAINT CK_sms_Messages_Status CHECK (smsm_CurrentStatus BETWEEN 0 AND 7)
);
CREATE INDEX IX_sms_Messages_StatusScheduled ON sms_Messages (smsm_CurrentStatus, smsm_ScheduledSend);
CREATE INDEX IX_sms_Messages_StatusSent ON sms_Messages (smsm_CurrentStatus, smsm_Sent);
CREATE INDEX IX_sms_Messages_Phone ON sms_Messages (smsm_ClientPhoneId);
CREATE INDEX IX_sms_Messages_Client ON sms_Messages (smsm_ClientId, smsm_ClientAddressId);
