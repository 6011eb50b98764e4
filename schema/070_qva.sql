-- Per-object settings.
--
-- qv_Atrybut: named settings of one object: the object's type number
-- (qva_IdObiektuQv, e.g. -87 for cost cards) and id, the setting's name and
-- its value as text. An object reads them as one of its data sets (key
-- qva_Id, rows of qva_IdObiektu = its id and qva_idObiektuQv = its type); a
-- name appears once per object.
CREATE TABLE qv_Atrybut (
  qva_Id int NOT NULL,
  qva_IdObiektuQv int NOT NULL,
  qva_IdObiektu int NOT NULL,
  qva_Nazwa nvarchar(100) NOT NULL,
  qva_Wartosc nvarchar(max) NULL,
  CONSTRAINT PK_qv_Atrybut PRIMARY KEY (qva_Id),
  CONSTRAINT UQ_qv_Atrybut_Nazwa UNIQUE (qva_IdObiektuQv, qva_IdObiektu, qva_Nazwa)
);
