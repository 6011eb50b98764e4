-- The custom-tab definitions linked to an object type (and the type's
-- extension, 0 when it has none): each business object of the type carries
-- one custom-tab record per linked definition.
CREATE TABLE fo_ZakladkaWlasnaPowiazanie (
  fozp_IdDefinicji int NOT NULL,
  fozp_ObiektTyp int NOT NULL,
  fozp_ObiektTypEx int NOT NULL DEFAULT 0,
  CONSTRAINT PK_fo_ZakladkaWlasnaPowiazanie PRIMARY KEY (fozp_IdDefinicji, fozp_ObiektTyp, fozp_ObiektTypEx)
);
