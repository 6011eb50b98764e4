-- Base library: custom fields.
--
-- pw_Pole: the custom fields defined for an object type (the negative types
-- under which objects keep their custom fields: -22 payouts, -23 bills,
-- -149 pay components). A field takes one slot of its kind in the
-- object's pw_Dane row: pwp_Typ names the kind and pwp_Numer (1 to 10) the
-- slot, so a field of kind 4 and number 3 is the column pwd_Kwota03.
-- Kinds: 1 text (pwd_TekstNN), 2 number (pwd_LiczbaNN), 3 date (pwd_DataNN),
-- 4 amount (pwd_KwotaNN), 5 dictionary key (pwd_FkNN, of the dictionary
-- pwp_IdSlownika), 6 yes/no (pwd_FlagaNN).
-- pwp_Domyslna is the value a new object starts with, as text; pwp_Wymagane
-- fields must be filled before the object is saved.
CREATE TABLE pw_Pole (
  pwp_Id int NOT NULL,
  pwp_TypObiektu int NOT NULL,
  pwp_Typ smallint NOT NULL,
  pwp_Numer smallint NOT NULL,
  pwp_Nazwa nvarchar(50) NOT NULL,
  pwp_Wymagane bit NOT NULL DEFAULT 0,
  pwp_Domyslna nvarchar(255) NULL,
  pwp_IdSlownika int NULL,
  pwp_Lp int NOT NULL DEFAULT 0,
  CONSTRAINT PK_pw_Pole PRIMARY KEY (pwp_Id),
  CONSTRAINT UQ_pw_Pole_Slot UNIQUE (pwp_TypObiektu, pwp_Typ, pwp_Numer),
  CONSTRAINT UQ_pw_Pole_Nazwa UNIQUE (pwp_TypObiektu, pwp_Nazwa),
  CONSTRAINT CK_pw_Pole_Typ CHECK (pwp_Typ BETWEEN 1 AND 6),
  CONSTRAINT CK_pw_Pole_Numer CHECK (pwp_Numer BETWEEN 1 AND 10)
);

-- pw_Dane: the custom-field values of one object: the row of
-- (pwd_TypObiektu, pwd_IdObiektu), ten slots of each kind.
CREATE TABLE pw_Dane (
  pwd_Id int NOT NULL,
  pwd_TypObiektu int NOT NULL,
  pwd_IdObiektu int NOT NULL,
  pwd_Tekst01 nvarchar(255) NULL,
  pwd_Tekst02 nvarchar(255) NULL,
  pwd_Tekst03 nvarchar(255) NULL,
  pwd_Tekst04 nvarchar(255) NULL,
  pwd_Tekst05 nvarchar(255) NULL,
  pwd_Tekst06 nvarchar(255) NULL,
  pwd_Tekst07 nvarchar(255) NULL,
  pwd_Tekst08 nvarchar(255) NULL,
  pwd_Tekst09 nvarchar(255) NULL,
  pwd_Tekst10 nvarchar(255) NULL,
  pwd_Liczba01 float NULL,
  pwd_Liczba02 float NULL,
  pwd_Liczba03 float NULL,
  pwd_Liczba04 float NULL,
  pwd_Liczba05 float NULL,
  pwd_Liczba06 float NULL,
  pwd_Liczba07 float NULL,
  pwd_Liczba08 float NULL,
  pwd_Liczba09 float NULL,
  pwd_Liczba10 float NULL,
  pwd_Data01 datetime NULL,
  pwd_Data02 datetime NULL,
  pwd_Data03 datetime NULL,
  pwd_Data04 datetime NULL,
  pwd_Data05 datetime NULL,
  pwd_Data06 datetime NULL,
  pwd_Data07 datetime NULL,
  pwd_Data08 datetime NULL,
  pwd_Data09 datetime NULL,
  pwd_Data10 datetime NULL,
  pwd_Kwota01 money NULL,
  pwd_Kwota02 money NULL,
  pwd_Kwota03 money NULL,
  pwd_Kwota04 money NULL,
  pwd_Kwota05 money NULL,
  pwd_Kwota06 money NULL,
  pwd_Kwota07 money NULL,
  pwd_Kwota08 money NULL,
  pwd_Kwota09 money NULL,
  pwd_Kwota10 money NULL,
  pwd_Fk01 int NULL,
  pwd_Fk02 int NULL,
  pwd_Fk03 int NULL,
  pwd_Fk04 int NULL,
  pwd_Fk05 int NULL,
  pwd_Fk06 int NULL,
  pwd_Fk07 int NULL,
  pwd_Fk08 int NULL,
  pwd_Fk09 int NULL,
  pwd_Fk10 int NULL,
  pwd_Flaga01 bit NULL,
  pwd_Flaga02 bit NULL,
  pwd_Flaga03 bit NULL,
  pwd_Flaga04 bit NULL,
  pwd_Flaga05 bit NULL,
  pwd_Flaga06 bit NULL,
  pwd_Flaga07 bit NULL,
  pwd_Flaga08 bit NULL,
  pwd_Flaga09 bit NULL,
  pwd_Flaga10 bit NULL,
  CONSTRAINT PK_pw_Dane PRIMARY KEY (pwd_Id),
  CONSTRAINT UQ_pw_Dane_Obiekt UNIQUE (pwd_TypObiektu, pwd_IdObiektu)
);
