-- The synchronisation between a head-office database and its branch
-- databases, and the customer account: change records with their state per
-- partner division, received packages, responses to remote commands, the
-- synchronisation parameters and the account's encrypted store.

-- One change record per synchronised object: its identity shared by every
-- database (syc_SyncId), the last change (0 written, 1 deleted) with its
-- date in UTC at whole seconds, the sending division (0 for a change made
-- here) and the package that carries the change's current state.
CREATE TABLE sy_SyncObjectChange (
  syc_Id int NOT NULL,
  syc_ObjectType int NOT NULL,
  syc_ObjectTypeEx int NULL,
  syc_ObjectId int NOT NULL,
  syc_SyncId nvarchar(255) NOT NULL,
  syc_ChangeType int NOT NULL,
  syc_ChangeDate datetime NOT NULL,
  syc_ChangeOwner int NOT NULL,
  syc_PackageId nvarchar(255) NOT NULL,
  syc_BlockSync smallint NOT NULL,
  CONSTRAINT PK_sy_SyncObjectChange PRIMARY KEY (syc_Id),
  CONSTRAINT CK_sy_SyncObjectChange_ChangeType CHECK (syc_ChangeType IN (0, 1))
);
-- Received changes are found by their sync id, captured ones by their
-- object, confirmed ones by their package; the upkeep of the state rows
-- reads the updates of one object type.
CREATE INDEX IX_sy_SyncObjectChange_SyncId ON sy_SyncObjectChange (syc_SyncId);
CREATE INDEX IX_sy_SyncObjectChange_Object ON sy_SyncObjectChange (syc_ObjectId, syc_ObjectType);
CREATE INDEX IX_sy_SyncObjectChange_PackageId ON sy_SyncObjectChange (syc_PackageId);
CREATE INDEX IX_sy_SyncObjectChange_Type ON sy_SyncObjectChange (syc_ObjectType, syc_ChangeType);

-- The state of a change record for one partner division: sent (0 not
-- synchronised, 1 synchronised, 2 not allowed) and confirmed (0 none, 1
-- confirmation sent, 2 confirmation received, 3 error received). A non-NULL
-- sycs_SyncDate means the change was sent to the division at least once.
CREATE TABLE sy_SyncObjectChangeStatus (
  sycs_Id int NOT NULL,
  sycs_ChangeId int NOT NULL,
  sycs_DivisionId int NOT NULL,
  sycs_SyncStatus int NOT NULL,
  sycs_SyncDate datetime NULL,
  sycs_ConfirmationStatus int NOT NULL,
  sycs_ConfirmationDate datetime NULL,
  sycs_ConfirmationDetails nvarchar(max) NULL,
  CONSTRAINT PK_sy_SyncObjectChangeStatus PRIMARY KEY (sycs_Id),
  CONSTRAINT UQ_sy_SyncObjectChangeStatus_Division UNIQUE (sycs_ChangeId, sycs_DivisionId),
  CONSTRAINT CK_sy_SyncObjectChangeStatus_Sync CHECK (sycs_SyncStatus IN (0, 1, 2)),
  CONSTRAINT CK_sy_SyncObjectChangeStatus_Confirmation CHECK (sycs_ConfirmationStatus IN (0, 1, 2, 3))
);
-- Each round looks for the rows still to send, confirm or send again: by
-- their state, then their division.
CREATE INDEX IX_sy_SyncObjectChangeStatus_State
  ON sy_SyncObjectChangeStatus (sycs_SyncStatus, sycs_ConfirmationStatus, sycs_DivisionId);

-- Packages received from partner divisions, waiting to be applied, with the
-- values of their headers (ids reserved as every table's); syr_SyncStatus 2
-- stored, 0 an error confirmation is due, 1 it was sent.
CREATE TABLE sy_SyncReceived (
  syr_Id int NOT NULL,
  syr_Package varbinary(max) NULL,
  syr_ReceivedDate datetime NOT NULL,
  syr_Type int NOT NULL,
  syr_TypeEx int NULL,
  syr_SyncId nvarchar(255) NULL,
  syr_ChangeType int NULL,
  syr_Error nvarchar(max) NULL,
  syr_DivisionId int NOT NULL,
  syr_PackageId nvarchar(255) NULL,
  syr_PackageType int NOT NULL,
  syr_SyncStatus int NOT NULL,
  syr_InternalDate datetime NULL,
  syr_InternalText nvarchar(max) NULL,
  CONSTRAINT PK_sy_SyncReceived PRIMARY KEY (syr_Id)
);

-- Responses to the remote commands this database sent, kept until the
-- waiting sender takes them or their lifetime ends.
CREATE TABLE sy_SyncCmdResponse (
  sycr_Id int NOT NULL,
  sycr_PackageId nvarchar(255) NOT NULL,
  sycr_DivisionId int NOT NULL,
  sycr_Response nvarchar(max) NULL,
  sycr_ResponseDate datetime NOT NULL,
  CONSTRAINT PK_sy_SyncCmdResponse PRIMARY KEY (sycr_Id)
);

-- The synchronisation parameters, one row. Intervals are in seconds, the
-- daily hours times of day on 1 January 1900, the stock refresh period in
-- minutes. Columns left NULL read with their readers' defaults.
CREATE TABLE sy_SyncParams (
  syp_Id int NOT NULL,
  syp_PdmType int NOT NULL,
  syp_Enabled bit NOT NULL,
  syp_StartTasks int NOT NULL,
  syp_CmdTaskMode int NOT NULL,
  syp_ReceiveTimeoutType int NOT NULL,
  syp_ReceiveInterval int NULL,
  syp_ReceiveIntervalSec int NULL,
  syp_ReceiveHour datetime NULL,
  syp_ReceiveHourCheck datetime NULL,
  syp_SendTimeoutType int NOT NULL,
  syp_SendInterval int NULL,
  syp_SendIntervalSec int NULL,
  syp_SendHour datetime NULL,
  syp_SendHourCheck datetime NULL,
  syp_CmdTaskTimeout int NULL,
  syp_CmdRequestTimeout int NULL,
  syp_CmdTaskUseThreads bit NOT NULL,
  syp_CmdPackageLifetime int NULL,
  syp_CmdPackageReadLimit int NULL,
  syp_DataPackageLifetime int NULL,
  syp_DataPackageReadLimit int NULL,
  syp_DataPackageSendLimit int NULL,
  syp_StorageReadTimeout int NULL,
  syp_StorageSizeLimit int NULL,
  syp_BlockMag bit NOT NULL,
  syp_BlockKasa bit NOT NULL,
  syp_SyncPriceSend bit NOT NULL,
  syp_SyncPriceReceive bit NOT NULL,
  syp_SyncPriceEditionBlockage bit NOT NULL,
  syp_TwStanRefreshEnabled bit NOT NULL,
  syp_TwStanRefreshTimeout int NULL,
  syp_Logowanie bit NOT NULL,
  syp_BlokujZapis bit NOT NULL,
  syp_ErrorInfoType int NOT NULL,
  syp_ErrorInfoUsers varbinary(max) NULL,
  syp_ErrorInfoText nvarchar(max) NULL,
  syp_ExchangeData varbinary(max) NULL,
  syp_StorageUri nvarchar(400) NULL,
  syp_ServiceBusUri nvarchar(400) NULL,
  syp_OAuthUri nvarchar(400) NULL,
  CONSTRAINT PK_sy_SyncParams PRIMARY KEY (syp_Id),
  CONSTRAINT CK_sy_SyncParams_PdmType CHECK (syp_PdmType IN (0, 1, 2)),
  CONSTRAINT CK_sy_SyncParams_CmdTaskMode CHECK (syp_CmdTaskMode BETWEEN 0 AND 3),
  CONSTRAINT CK_sy_SyncParams_ErrorInfoType CHECK (syp_ErrorInfoType IN (0, 1, 2))
);
INSERT INTO sy_SyncParams (syp_Id, syp_PdmType, syp_Enabled, syp_StartTasks, syp_CmdTaskMode,
  syp_ReceiveTimeoutType, syp_ReceiveInterval, syp_SendTimeoutType, syp_SendInterval, syp_CmdTaskUseThreads,
  syp_BlockMag, syp_BlockKasa, syp_SyncPriceSend, syp_SyncPriceReceive, syp_SyncPriceEditionBlockage,
  syp_TwStanRefreshEnabled, syp_Logowanie, syp_BlokujZapis, syp_ErrorInfoType)
  VALUES (1, 0, 0, 7, 0, 0, 600, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO host_RekordParametrow (hrp_Rodzaj, hrp_Tabela) VALUES (716, N'sy_SyncParams');

-- The customer account's encrypted store, one row.
CREATE TABLE ca_ClientAccountParams (
  cap_Id int NOT NULL,
  cap_Data varbinary(max) NULL,
  CONSTRAINT PK_ca_ClientAccountParams PRIMARY KEY (cap_Id)
);
INSERT INTO ca_ClientAccountParams (cap_Id, cap_Data) VALUES (1, NULL);
INSERT INTO host_RekordParametrow (hrp_Rodzaj, hrp_Tabela) VALUES (717, N'ca_ClientAccountParams');

-- The identity of the company database, one row made on first use: its
-- number, when it was made and a GUID of its own. A copy of the file keeps
-- it.
CREATE TABLE sy_BazaDanych (
  syb_Id int NOT NULL,
  syb_Utworzona datetime NOT NULL,
  syb_Guid nvarchar(38) NOT NULL,
  CONSTRAINT PK_sy_BazaDanych PRIMARY KEY (syb_Id)
);
