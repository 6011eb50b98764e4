-- SMS templates: a message text with tags and the settings a message made
-- from it takes over. smstt_Type is the object type the template is meant
-- for (0 any, 1 client, 2 employee, 3 institution, 4 partner, 5 due,
-- 6 document); smstt_CategoryId an SMS category or NULL.
CREATE TABLE sms_Templates (
  smstt_Id int NOT NULL,
  smstt_Name nvarchar(100) NOT NULL,
  smstt_Type int NOT NULL,
  smstt_Content nvarchar(max) NOT NULL,
  smstt_Flash bit NOT NULL,
  smstt_Diacritics bit NOT NULL,
  smstt_CategoryId int NULL,
  smstt_Remarks nvarchar(max) NULL,
  CONSTRAINT PK_sms_Templates PRIMARY KEY (smstt_Id),
  CONSTRAINT CK_sms_Templates_Type CHECK (smstt_Type BETWEEN 0 AND 6)
);
CREATE INDEX IX_sms_Templates_Type ON sms_Templates (smstt_Type);
