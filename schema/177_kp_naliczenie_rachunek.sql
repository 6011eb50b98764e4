-- Piece-work and commission records (kp_NaliczeniePotracenie) settled by a
-- civil-law bill: a record is settled by a payout (nalp_IdWyplaty) or by
-- one bill here, and is open again when that bill is deleted.
CREATE TABLE kp_NaliczenieRachunek (
  nalr_IdNaliczenia int NOT NULL,
  nalr_IdRachunku int NOT NULL,
  CONSTRAINT PK_kp_NaliczenieRachunek PRIMARY KEY (nalr_IdNaliczenia)
);
CREATE INDEX IX_kp_NaliczenieRachunek_Rachunek ON kp_NaliczenieRachunek (nalr_IdRachunku);
